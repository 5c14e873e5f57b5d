// Sound: sources, one-shots, the recording device, clip lengths and pitch, global pause and
// volume, distance attenuation, clip names in scene data, and the WAV reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/paths.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioEvent;
using engine::AudioSource;
using engine::AudioSystem;
using Kind = engine::AudioEvent::Kind;

class AudioTest : public korvath_test::SceneTest {
 protected:
  /// Adds a generated clip of `seconds` named `name`.
  static void Clip(const std::string& name, float seconds) {
    engine::audio::ToneRecipe tone;
    tone.length = seconds;
    tone.sampleRate = 8000;
    AudioSystem::Get().clips().Add(engine::audio::MakeTone(name, tone));
  }
  // `fields` is pasted after "playOnAwake": false, so it must be empty or start with a comma. As
  // nothing plays on load, the recorder's first event is the one the test causes.
  AudioSource* Source(const std::string& fields = "") {
    Load(R"({"objects": [{"name": "Gun", "components": [{"type": "AudioSource", "playOnAwake": false)" + fields +
         "}]}]}");
    return Get<AudioSource>("Gun");
  }
  // Dereferences the recorder unchecked, so tests in this fixture need the recording device to be
  // active.
  engine::NullAudioDevice& rec() { return *engine::audio::Recorder(); }
};

TEST_F(AudioTest, OneShotIsRecordedWithGameTimeClipAndVolume) {
  Clip("Shot", 0.5f);
  AudioSource* s = Source(R"(, "volume": 0.8)");
  Frames(6, 0.05f);
  s->PlayOneShot(AudioSystem::Get().clips().Find("Shot"), 0.5f);
  ASSERT_EQ(rec().events().size(), 1u);
  const AudioEvent& e = rec().events()[0];
  EXPECT_EQ(e.kind, Kind::OneShot);
  EXPECT_EQ(e.clip, "Shot");
  EXPECT_EQ(e.source, "Gun");
  // Six frames of 0.05 s put the game clock at 0.3 s when the shot is fired.
  EXPECT_NEAR(e.time, 0.3, 1e-6);
  // The source's volume and the shot's own scale multiply: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(e.volume, 0.4f);
  // The source has no clip of its own, so isPlaying() must count one-shot voices too.
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, APlayingClipEndsWhenItsLengthHasPlayedAtItsPitch) {
  struct Case {
    float pitch;
    int framesPlaying;  // 0.1 s frames after the frame it started in
  };
  // The 0.5 s clip lasts 0.5 / |pitch| seconds, rounded up to whole frames, less the starting
  // frame. Pitch 2 needs 0.25 s, so 3 frames and 2 after the first; pitch 0.5 needs 1 s, so 10 and
  // 9. A negative pitch takes as long as a positive one.
  for (const Case c : {Case{1, 4}, Case{2, 2}, Case{0.5f, 9}, Case{-1, 4}}) {
    SCOPED_TRACE(c.pitch);
    engine::Runtime::Reset();
    Clip("Beep", 0.5f);
    AudioSource* s = Source(R"(, "clip": "Beep", "pitch": )" + std::to_string(c.pitch));
    Frames(1, 0.1f);
    s->Play();  // between frames: it counts from the next frame on
    Frames(1, 0.1f);
    for (int i = 0; i < c.framesPlaying; ++i) {
      // Checked before each step, so a voice that ends too early fails with the frame it was
      // missing in. The check after the loop catches one that ends too late.
      ASSERT_TRUE(s->isPlaying()) << "frame " << i;
      Frames(1, 0.1f);
    }
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rec().Count(Kind::End, "Beep"), 1u);
  }
}

TEST_F(AudioTest, LoopsPlayUntilStoppedAndRestartCutsTheClip) {
  Clip("Hum", 0.2f);
  AudioSource* s = Source(R"(, "clip": "Hum", "loop": true)");
  s->Play();
  Frames(30, 0.1f);
  EXPECT_TRUE(s->isPlaying());
  // time() is the position within the current pass, so it stays below the clip length even after 3
  // s of looping.
  EXPECT_LT(s->time(), 0.2f);
  s->Play();  // restarts: the old voice is cut
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  std::vector<Kind> kinds;
  for (const auto& e : rec().events()) kinds.push_back(e.kind);
  // The restart records the cut of the old voice before the new Play. Passing the loop point adds
  // no event, so 30 frames leave no trace between the first Play and the Cut.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::Cut, Kind::Play, Kind::Stop}));
}

TEST_F(AudioTest, OneShotsMixWithTheClipAndStopEndsBoth) {
  Clip("Music", 5);
  Clip("Step", 0.2f);
  AudioSource* s = Source(R"(, "clip": "Music")");
  s->Play();
  auto step = AudioSystem::Get().clips().Find("Step");
  s->PlayOneShot(step, 0.7f);
  s->PlayOneShot(step, 0.7f);
  // One voice for the source's clip and one for each one-shot. Playing the same one-shot clip
  // again adds a voice and does not replace the earlier one.
  EXPECT_EQ(AudioSystem::Get().voiceCount(), 3u);
  Frames(4, 0.1f);  // the one-shots have ended, the music plays on
  EXPECT_EQ(AudioSystem::Get().voiceCount(), 1u);
  EXPECT_EQ(rec().Count(Kind::End, "Step"), 2u);
  s->PlayOneShot(step, 1);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // Stop is recorded per voice: one for the music and one for the last step. The first two steps
  // ended by themselves and count as End.
  EXPECT_EQ(rec().Count(Kind::Stop), 2u);
}

TEST_F(AudioTest, GlobalPauseHoldsVoicesAndSourcesThatIgnoreItPlayOn) {
  Clip("Beep", 0.3f);
  Load(R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "clip": "Beep"}]},
    {"name": "Menu", "components": [{"type": "AudioSource", "clip": "Beep", "ignoreListenerPause": true}]}]})");
  engine::audio::SetPaused(true);
  // One second is far more than the 0.3 s clip, so Menu finishes while A is held at its start.
  Frames(10, 0.1f);
  EXPECT_TRUE(Get<AudioSource>("A")->isPlaying());
  EXPECT_FALSE(Get<AudioSource>("Menu")->isPlaying());
  engine::audio::SetPaused(false);
  // Exactly the clip's 0.3 s. A ends here only if the pause used up none of its length and it
  // resumes where it was held.
  Frames(3, 0.1f);
  EXPECT_FALSE(Get<AudioSource>("A")->isPlaying());
  // Only A's voice is paused and resumed; the source that ignores the pause records neither.
  EXPECT_EQ(rec().Count(Kind::Pause), 1u);
  EXPECT_EQ(rec().Count(Kind::Resume), 1u);
  EXPECT_TRUE(rec().events()[0].kind == Kind::Play && rec().events()[1].kind == Kind::Play);  // playOnAwake
}

TEST_F(AudioTest, GlobalVolumeAndDistanceSetTheGain) {
  Clip("Beep", 1);
  struct Case {
    float distance, globalVolume, gain;
  };
  // Gain is volume times global volume times a linear falloff, which is 1 up to minDistance and 0
  // from maxDistance on. At 26 m it is (50 - 26) / (50 - 2) = 0.5, so the gain is 0.8 * 0.5 = 0.4.
  for (const Case c : {Case{0.5f, 1, 0.8f}, Case{2, 1, 0.8f}, Case{26, 1, 0.4f}, Case{50, 1, 0}, Case{80, 1, 0},
                       Case{2, 0.5f, 0.4f}, Case{2, 0, 0}}) {
    SCOPED_TRACE(c.distance);
    engine::Runtime::Reset();
    // Added after the reset and before Load, so that the scene's "Beep" can be resolved.
    Clip("Beep", 1);
    Load(R"({"objects": [
      {"name": "Ears", "components": [{"type": "AudioListener"}]},
      {"name": "Zombie", "position": [0, 0, )" + std::to_string(c.distance) + R"(], "components": [
        {"type": "AudioSource", "clip": "Beep", "playOnAwake": false, "volume": 0.8, "spatial": true,
         "minDistance": 2, "maxDistance": 50}]}]})");
    engine::audio::SetVolume(c.globalVolume);
    Get<AudioSource>("Zombie")->Play();
    // A voice is started and recorded even when its gain is 0, as in the cases at 50 m and beyond.
    ASSERT_EQ(rec().events().size(), 1u);
    EXPECT_NEAR(rec().events()[0].gain, c.gain, 1e-5f);
    // `volume` records the source's own setting, while distance and global volume show up only in
    // `gain`.
    EXPECT_FLOAT_EQ(rec().events()[0].volume, 0.8f);
  }
}

TEST_F(AudioTest, EachGroupVolumeScalesItsOwnSourcesOnTopOfTheGlobalVolumeAtOnce) {
  Clip("Beep", 10);
  Load(R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "Beep", "volume": 0.5, "group": "Music",
                                      "playOnAwake": false}]},
    {"name": "Shot", "components": [{"type": "AudioSource", "clip": "Beep", "volume": 0.5, "playOnAwake": false}]}]})");
  engine::audio::SetVolume(0.5f);
  engine::audio::SetGroupVolume(engine::AudioGroup::Music, 0.2f);
  engine::audio::SetGroupVolume(engine::AudioGroup::Effects, 2);  // clamped to 1
  EXPECT_EQ(engine::audio::GroupVolume(engine::AudioGroup::Effects), 1.0f);
  // The order matters: events are read by index below, Music first and Shot second.
  Get<AudioSource>("Music")->Play();
  Get<AudioSource>("Shot")->Play();
  ASSERT_EQ(rec().events().size(), 2u);
  // Source volume, global volume and group volume multiply to 0.05. The Shot source is untouched
  // by the Music group and gets 0.25.
  EXPECT_NEAR(rec().events()[0].gain, 0.5f * 0.5f * 0.2f, 1e-5f);
  EXPECT_NEAR(rec().events()[1].gain, 0.5f * 0.5f, 1e-5f);
  // A playing voice follows a change at the end of the frame.
  Get<AudioSource>("Shot")->Stop();
  engine::audio::SetGroupVolume(engine::AudioGroup::Music, 0.8f);
  Frames(1, 0.1f);
  // The remaining voice is now at 0.2. Shot had to be stopped first, since its 0.25 would be the
  // loudest live gain and hide the Music voice.
  EXPECT_NEAR(rec().LoudestLiveGain(), 0.5f * 0.5f * 0.8f, 1e-5f);
}

TEST_F(AudioTest, DisablingOrDestroyingASourceCutsItsVoices) {
  Clip("Explosion", 3);
  Load(R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "clip": "Explosion"}]},
    {"name": "B", "components": [{"type": "AudioSource", "clip": "Explosion"}]}]})");
  // Both sources start on load and record events 0 and 1. The clip lasts 3 s, longer than the
  // whole test, so neither voice can end by itself.
  Frames(1, 0.1f);
  Get<AudioSource>("A")->SetEnabled(false);
  engine::Destroy(Find("B"), 1.0f);
  Frames(12, 0.1f);
  // The ASSERT makes sure that events 2 and 3 exist before they are read.
  ASSERT_EQ(rec().Count(Kind::Cut), 2u);
  EXPECT_NEAR(rec().events()[2].time, 0.2, 1e-6);  // A, at the end of the frame it was disabled in
  EXPECT_NEAR(rec().events()[3].time, 1.1, 1e-6);  // B, cut with its object 1 s after frame 1
  EXPECT_EQ(AudioSystem::Get().voiceCount(), 0u);
}

TEST_F(AudioTest, ChangingTheClipCutsTheOldOne) {
  Clip("One", 2);
  Clip("Two", 2);
  AudioSource* s = Source(R"(, "clip": "One")");
  s->Play();
  Frames(1);
  // Changing the clip does not start the new one: the old voice is cut, and the source stays
  // silent until Play is called again.
  s->SetClipByName("Two");
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_EQ(rec().events().back().clip, "Two");
  EXPECT_EQ(rec().Count(Kind::Cut, "One"), 1u);
}

TEST_F(AudioTest, UnknownClipNamesAndPlayingWithoutAClipLogOneLine) {
  Load(R"({"objects": [{"name": "Radio", "components": [
    {"type": "AudioSource", "clip": "NoSuchSound", "playOnAwake": true}]}]})");
  EXPECT_TRUE(log_->Contains("test-scene: Radio: AudioSource.clip: there is no sound clip named \"NoSuchSound\"",
                             engine::log::Level::Error));
  AudioSource* s = Get<AudioSource>("Radio");
  for (int i = 0; i < 3; ++i) {
    s->Play();
    s->PlayOneShot(nullptr);
    Frames(1);
  }
  EXPECT_EQ(log_->Count("AudioSource: Radio: no clip to play."), 1u);
  // One error comes from the unknown name in the scene data and one from playing without a clip.
  // The six calls in the loop add no more than that one line.
  EXPECT_EQ(log_->ErrorCount(), 2u);
  EXPECT_TRUE(rec().events().empty());
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, GeneratedClipsOfTheDataFolderHaveTheirLengths) {
  auto& clips = AudioSystem::Get().clips();
  struct Case {
    const char* name;
    float length;
  };
  for (const Case c : {Case{"Beep", 0.2f}, Case{"Footstep", 0.12f}, Case{"Hum", 2}}) {
    auto clip = clips.Find(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_NEAR(clip->length, c.length, 1e-3f) << c.name;
    // `frequency` is the sample rate. The exact count is checked because the length alone has a
    // tolerance of 1 ms, which is several samples at common rates.
    EXPECT_EQ(clip->samples.size(), static_cast<std::size_t>(std::lround(c.length * clip->frequency))) << c.name;
  }
  // A name that steps out of the clip folder finds nothing.
  EXPECT_EQ(clips.Find("../layers"), nullptr);
}

// ---- WAV files ----------------------------------------------------------------------------------

TEST(AudioWav, EncodedClipDecodesToTheSameLengthAndSamples) {
  AudioClip clip;
  clip.name = "t";
  clip.frequency = 11025;
  clip.channels = 2;
  // Samples are interleaved, so 2000 values in two channels are 1000 sample frames, and the length
  // below is 1000 / 11025 s.
  for (int i = 0; i < 2000; ++i) clip.samples.push_back(std::sin(i * 0.05f) * 0.5f);
  AudioClip back = engine::audio::DecodeWav(engine::audio::EncodeWav(clip), "t");
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.frequency, 11025);
  ASSERT_EQ(back.samples.size(), 2000u);
  EXPECT_NEAR(back.length, 1000.0f / 11025, 1e-6f);
  // Samples are stored as 16-bit integers, and 1 / 16000 allows about two of their steps of 1 /
  // 32768. The stride of 97 is odd, so the checks alternate between the two channels.
  for (std::size_t i = 0; i < back.samples.size(); i += 97) EXPECT_NEAR(back.samples[i], clip.samples[i], 1.0f / 16000);
}

TEST(AudioWav, BrokenFilesAreRefusedWithAReason) {
  AudioClip clip;
  clip.frequency = 8000;
  clip.samples.assign(100, 0.25f);
  const std::string good = engine::audio::EncodeWav(clip);
  struct Case {
    const char* name;
    std::string bytes;
    // Text that must occur somewhere in the exception's message, not the whole message.
    const char* reason;
  };
  // Returns a copy of the good file with one 16-bit header field replaced, low byte first as WAVE
  // files store it. `good` itself stays intact for the other cases.
  auto patch16 = [&](std::size_t at, uint16_t v) {
    std::string b = good;
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
    return b;
  };
  std::string longChunk = good;
  // Bytes 16 to 19 hold the size of the fmt chunk, low byte first. Setting the first and last
  // gives 0x7f00007f, about 2 GB and still positive as a signed 32-bit number.
  longChunk[16] = '\x7f';  // fmt chunk claims to be huge
  longChunk[19] = '\x7f';
  // The offsets follow the plain WAVE layout: 12 is the end of the RIFF header, 20 the format
  // code, 22 the channel count, 34 the bits per sample and 36 the end of the fmt chunk. The AVI
  // entry passes its length of 16 because its zero bytes would otherwise end the string early.
  const Case cases[] = {
      {"empty", "", "no RIFF/WAVE header"},
      {"not a wave", std::string("RIFF\x04\0\0\0AVI LIST", 16), "no RIFF/WAVE header"},
      {"header only", good.substr(0, 12), "no fmt chunk"},
      {"no data", good.substr(0, 36), "no data chunk"},
      {"compressed", patch16(20, 2), "neither PCM (1) nor float (3)"},
      {"no channels", patch16(22, 0), "0 channels"},
      {"12-bit", patch16(34, 12), "12-bit PCM"},
      {"chunk past the end", longChunk, "runs past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      engine::audio::DecodeWav(c.bytes, "x.wav");
      // Reached only when nothing was thrown. It marks the test as failed but lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // A data chunk cut short keeps the samples that are there.
  AudioClip cut = engine::audio::DecodeWav(good.substr(0, good.size() - 50), "x.wav");
  // 100 samples of two bytes are 200 bytes of data; 50 fewer leave 150, which is 75 samples.
  EXPECT_EQ(cut.samples.size(), 75u);
}

TEST_F(AudioTest, WavFilesInTheDataFolderAreFoundByName) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("korvath_audio_" + std::to_string(::getpid()));
  fs::create_directories(dir / "audio");
  AudioClip clip;
  clip.frequency = 8000;
  clip.samples.assign(4000, 0.1f);
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the lookup below.
  std::ofstream(dir / "audio" / "Door.wav", std::ios::binary) << engine::audio::EncodeWav(clip);
  std::ofstream(dir / "audio" / "Bad.wav", std::ios::binary) << "RIFF nonsense";
  engine::SetContentDirectory(dir);
  engine::Runtime::Reset();
  // Both lookups have to happen while the temporary folder is the content directory. The clip that
  // was found is still used after the folder is gone.
  auto door = AudioSystem::Get().clips().Find("Door");
  auto bad = AudioSystem::Get().clips().Find("Bad");
  // Cleanup comes before the checks because a failing ASSERT leaves the test at once and would
  // skip it, leaving the folder behind and the content directory pointing to it.
  engine::SetContentDirectory("");
  fs::remove_all(dir);
  ASSERT_NE(door, nullptr);
  EXPECT_FLOAT_EQ(door->length, 0.5f);
  EXPECT_EQ(door->origin, "audio/Door.wav");
  // A damaged file gives a null clip and a log line; the decoder's exception does not reach the
  // caller of Find.
  EXPECT_EQ(bad, nullptr);
  EXPECT_TRUE(log_->Contains("audio/Bad.wav: Bad: not a usable WAVE file", engine::log::Level::Error));
}

}  // namespace
