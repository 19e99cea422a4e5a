#pragma once
// A private store in a temporary directory installed as the current one, with the save
// document, the mixer controller and the clock reset around each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "engine/store/Clock.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"
#include "game/audio/AudioMaster.h"
#include "game/core/UserData.h"

namespace vantor {

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantor-save-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(DataDirectory::Ensure(dir));
        previous = KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
        ASSERT_TRUE(KeyValueStore::Current());
        UserData::Unload();
        AudioMaster::ResetInstance();
    }
    void TearDown() override {
        UserData::Unload();
        AudioMaster::ResetInstance();
        Clock::SetNowOverride(std::nullopt);
        KeyValueStore::SetCurrent(std::move(previous));
        std::filesystem::remove_all(dir);
    }
    KeyValueStore& Store() { return *KeyValueStore::Current(); }
    // Closes and reopens the store: what another run would find on disk.
    void Reopen() {
        KeyValueStore::SetCurrent(nullptr);
        KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
        UserData::Unload();
    }
    std::filesystem::path dir;
    std::unique_ptr<KeyValueStore> previous;
};

}  // namespace vantor
