/*
 * Callers fill one of these plain structs and hand it to Tracker, which reaches its fields only
 * through Properties(). Enumerated event fields start at NONE and text fields start unset, so
 * whatever a caller leaves alone drops out of the event. A new event type needs just a
 * Properties() method to work with the Tracker::LogEvent template.
 */
#pragma once
// Typed analytics records. Each lists its properties in declaration order; the first one is
// the event's name. Enumeration members reach the service by their names; a property whose
// value is absent or reads "NONE" is left out of the event.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor {

using RecordProperties = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Feature_AD_STATUS {
    enum class EVENT_NAME { ad_status };
    // Enumerators index the name table in Properties(), so inserting or reordering one means
    // changing that table in step; NONE stays at 0.
    enum class ACTION_NAME { NONE, _ads_reward, _force_ads, _ };
    enum class STATUS_RESULT { NONE, _fail, _succeed };
    enum class STATUS_INTERNET { NONE, _yes, _no };
    EVENT_NAME eventName = EVENT_NAME::ad_status;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    std::optional<std::string> status_Ad_position;
    STATUS_RESULT status_result = STATUS_RESULT::NONE;
    STATUS_INTERNET status_internet = STATUS_INTERNET::NONE;
    RecordProperties Properties() const;
};

struct Feature_LEVEL_STATUS {
    enum class EVENT_NAME { level_status };
    enum class ACTION_NAME { NONE, _start, _finish };
    enum class USE_HELP { NONE, _yes, _no };
    enum class RESULT { NONE, _win, _lose };
    EVENT_NAME eventName = EVENT_NAME::level_status;
    ACTION_NAME action_name = ACTION_NAME::NONE;
    USE_HELP use_help = USE_HELP::NONE;
    // Numbers travel as text, so the caller formats them before assigning.
    std::optional<std::string> level;
    std::optional<std::string> duration;
    RESULT result = RESULT::NONE;
    RecordProperties Properties() const;
};

// The name is its only pair, so the event goes out with no parameters.
struct Feature_APP_REMOVE {
    enum class EVENT_NAME { app_remove };
    EVENT_NAME eventName = EVENT_NAME::app_remove;
    RecordProperties Properties() const { return {{"eventName", "app_remove"}}; }
};

struct Feature_SESSION_START {
    enum class EVENT_NAME { session_start };
    EVENT_NAME eventName = EVENT_NAME::session_start;
    RecordProperties Properties() const { return {{"eventName", "session_start"}}; }
};

struct USER_PROPERTIES {
    // There is no NONE here: a default record already names unlock_level, and it is the unset
    // value that stops it from being sent.
    enum class PROPERTY { unlock_level, time_play, last_force_ads };
    PROPERTY user_properties = PROPERTY::unlock_level;
    std::optional<std::string> value;
    RecordProperties Properties() const;
};

// Values run from 0 without gaps because Name uses them as table indexes; add entries at the same
// place in both lists.
enum class ML_EVENT_TYPE {
    fs_total_session_1, fs_total_session_2, fs_total_session_4, fs_total_session_6,
    fs_force_ad_success_5, fs_force_ad_success_9, fs_force_ad_success_12,
    fs_level_win_5, fs_level_win_10, fs_level_win_15, fs_level_win_20,
    session1_rewardads_2, session1_rewardads_4, session1_rewardads_6
};
const char* Name(ML_EVENT_TYPE type);

}  // namespace vantor
