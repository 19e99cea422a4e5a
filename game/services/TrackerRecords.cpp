/*
 * Turns typed records into ordered name/value pairs for the controller to log. Enumerated fields
 * are looked up by numeric value in string tables local to each method, while optional text fields
 * pass through unchanged, still unset if the caller left them so. Each table must therefore keep
 * the order of its enumeration in the header.
 */
#include "game/services/TrackerRecords.h"

namespace vantor {
namespace {
// N is deduced from the table, so the bound follows its length. A negative value becomes a huge
// size_t and also falls back to "NONE": with three names, 2 gives the last one and 3 gives "NONE".
template <class E, size_t N>
std::string Member(E value, const char* const (&names)[N]) {
    const auto i = static_cast<size_t>(value);
    return i < N ? names[i] : "NONE";
}
}  // namespace

RecordProperties Feature_AD_STATUS::Properties() const {
    static const char* const actions[] = {"NONE", "_ads_reward", "_force_ads", "_"};
    static const char* const results[] = {"NONE", "_fail", "_succeed"};
    static const char* const internet[] = {"NONE", "_yes", "_no"};
    return {{"eventName", "ad_status"},
            {"action_name", Member(action_name, actions)},
            {"status_Ad_position", status_Ad_position},
            {"status_result", Member(status_result, results)},
            {"status_internet", Member(status_internet, internet)}};
}

RecordProperties Feature_LEVEL_STATUS::Properties() const {
    static const char* const actions[] = {"NONE", "_start", "_finish"};
    static const char* const help[] = {"NONE", "_yes", "_no"};
    static const char* const results[] = {"NONE", "_win", "_lose"};
    return {{"eventName", "level_status"},
            {"action_name", Member(action_name, actions)},
            {"use_help", Member(use_help, help)},
            {"level", level},
            {"duration", duration},
            {"result", Member(result, results)}};
}

// The property name must come first and its value second, since the controller reads them by
// position.
RecordProperties USER_PROPERTIES::Properties() const {
    static const char* const names[] = {"unlock_level", "time_play", "last_force_ads"};
    return {{"user_properties", Member(user_properties, names)}, {"value", value}};
}

const char* Name(ML_EVENT_TYPE type) {
    static const char* const names[] = {
        "fs_total_session_1", "fs_total_session_2", "fs_total_session_4", "fs_total_session_6",
        "fs_force_ad_success_5", "fs_force_ad_success_9", "fs_force_ad_success_12",
        "fs_level_win_5", "fs_level_win_10", "fs_level_win_15", "fs_level_win_20",
        "session1_rewardads_2", "session1_rewardads_4", "session1_rewardads_6"};
    // Checking the index keeps a value outside the enumeration from reading past the table.
    const auto i = static_cast<size_t>(type);
    return i < std::size(names) ? names[i] : "";
}

}  // namespace vantor
