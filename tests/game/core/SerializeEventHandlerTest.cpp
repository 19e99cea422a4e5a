/*
 * Checks how the save document and the stored volumes follow the life of the engine through one
 * handler component. Adding the component loads the document and applies the volumes; a pause or a
 * quit writes both back, and a second handler removes its own object. The tests run on the private
 * store of the SaveTest fixture and call Reopen before reading, so that they see what reached the
 * disk and not what is still in memory.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/time/Engine.h"
#include "game/core/SaveTestFixture.h"
#include "game/core/SerializeEventHandler.h"

namespace vantor {
namespace {

TEST_F(SaveTest, HandlerLoadsTheDocumentAndAppliesStoredVolumes) {
    // The volumes are stored before the component is added, because it reads them at that moment.
    // No frame has to run.
    Store().SetFloat("music", 0.25f);
    Store().SetFloat("effect", 0.5f);
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    EXPECT_TRUE(UserData::IsLoaded());
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Music), 0.25f);
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Effect), 0.5f);
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Master), 1.0f);
}

TEST_F(SaveTest, MissingVolumesReadAsFull) {
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Music), 1.0f);
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Effect), 1.0f);
}

TEST_F(SaveTest, AVolumeThatIsNotANumberReadsAsFull) {
    // Two ways to have no usable number: a float that is NaN and a value stored as text.
    Store().SetFloat("music", std::nanf(""));
    Store().SetString("effect", "loud");
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Music), 1.0f);
    EXPECT_FLOAT_EQ(AudioMaster::GetInstance().GetVolume(AudioGroup::Effect), 1.0f);
}

TEST_F(SaveTest, ASecondHandlerDestroysItsObjectAndDoesNothingElse) {
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    // An unsaved amount: if the second handler loaded the document again, 77 would be lost.
    UserData::current->cash = 77;
    LogCapture log;
    // Held through a Ref because AddComponent destroys the object; the Ref then tests false, where
    // a raw pointer would dangle.
    Ref<SceneObject> second = engine.CreateObject("Save (1)");
    second->AddComponent<SerializeEventHandler>();
    EXPECT_FALSE(second);
    EXPECT_TRUE(log.Contains("Duplicate Singleton: Destroy Save (1)"));
    EXPECT_EQ(UserData::current->cash, 77);
    EXPECT_EQ(engine.FindObjectsOfType<SerializeEventHandler>().size(), 1u);
}

TEST_F(SaveTest, PauseTrueSavesAndResumeWritesNothing) {
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.3f);
    AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, 0.6f);
    // False means resume. The changed volumes must not reach the store here, which the three
    // missing keys show.
    engine.NotifyPause(false);
    Reopen();
    EXPECT_FALSE(Store().HasKey("user_data"));
    EXPECT_FALSE(Store().HasKey("music"));
    EXPECT_FALSE(Store().HasKey("effect"));
    UserData::Load(false);  // the reopen dropped the in-memory document; a new run would load it
    engine.NotifyPause(true);
    Reopen();
    EXPECT_TRUE(Store().HasKey("user_data"));
    EXPECT_FLOAT_EQ(Store().GetFloat("music"), 0.3f);
    EXPECT_FLOAT_EQ(Store().GetFloat("effect"), 0.6f);
}

TEST_F(SaveTest, QuitSavesAndTheNextRunCountsASecondSession) {
    {
        // The inner block ends the first engine and its handler before the store is reopened, as
        // the end of a run would.
        Engine engine;
        engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
        engine.RunFrames(3);
        UserData::current->cash = 40;
        engine.NotifyQuit();
    }
    Reopen();
    Engine engine;
    engine.CreateObject("Save")->AddComponent<SerializeEventHandler>();
    // The first run saved session 1, and loading raises it by one.
    EXPECT_EQ(UserData::current->session, 2);
    EXPECT_EQ(UserData::current->cash, 40);
    EXPECT_EQ(UserData::current->dayActive, 1);
}

TEST_F(SaveTest, KeptAcrossSceneLoadsWhenAsked) {
    Engine engine;
    engine.RegisterScene(0, [](Engine& e) {
        SceneObject* o = e.CreateObject("Save");
        // The object is inactive while the component is added, so dontDestroyOnLoad is already set
        // when activation starts the handler.
        o->SetActive(false);
        o->AddComponent<SerializeEventHandler>()->dontDestroyOnLoad = true;
        o->SetActive(true);
    });
    engine.RegisterScene(1, [](Engine&) {});
    engine.LoadSceneNow(0);
    engine.LoadSceneNow(1);
    EXPECT_TRUE(engine.FindObjectOfType<SerializeEventHandler>());
    // Coming back home builds another handler, which gives way to the kept one.
    LogCapture log;
    engine.LoadSceneNow(0);
    EXPECT_EQ(engine.FindObjectsOfType<SerializeEventHandler>().size(), 1u);
    EXPECT_TRUE(log.Contains("Duplicate Singleton: Destroy Save"));
}

}  // namespace
}  // namespace vantor
