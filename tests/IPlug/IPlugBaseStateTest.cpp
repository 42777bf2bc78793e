// The parameter block of the plug-in state: SaveParameters, LoadParameters, StateMatches.
#include "IPlug/IPlugBase.h"
#include "TestPlugin.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

using korvel::test::TestPlugin;

// Sixteen doubles of 8 bytes make the 128-byte block on which the sizes and offsets below rely.
constexpr int kParameters = 16;

// Sixteen parameters: even indexes -12..12 dB, odd indexes 1..10 (a range above 0).
std::unique_ptr<TestPlugin> MakePlugin() {
  auto plug = std::make_unique<TestPlugin>(kParameters);
  for (int i = 0; i < kParameters; ++i) {
    IPlugParameter& p = *plug->GetParameter(i);
    // Defaults differ between neighbours, for example 0.0, 1.25, 1.0 and 1.75 for the first four,
    // so swapped or shifted values show up.
    if (i % 2 == 0)
      p.DefineDouble("Gain", 0.5 * i, -12.0, 12.0, 0.1, "dB", "", 1.0);
    else
      p.DefineDouble("Ratio", 1.0 + 0.25 * i, 1.0, 10.0, 0.01, "", "", 1.0);
  }
  return plug;
}

// Plain values, not normalized ones, in index order, so that two plug-ins can be compared whole.
std::vector<double> Values(const IPlugBase& plug) {
  std::vector<double> values;
  for (int i = 0; i < plug.ParameterCount(); ++i)
    values.push_back(plug.GetParameter(i)->Value());
  return values;
}

const std::vector<int> kEveryIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Loading returns the position just after the block, so a caller can go on reading whatever
// follows it.
TEST(IPlugBaseState, SaveAndLoadRoundTrip) {
  auto source = MakePlugin();
  source->GetParameter(3)->SetValue(7.125);
  StateChunk chunk;
  ASSERT_TRUE(source->SaveParameters(chunk));
  ASSERT_EQ(chunk.Size(), 128);
  double first = 0.0;
  chunk.ReadAt(0, first);
  EXPECT_EQ(first, 0.0) << "parameter 0's plain value comes first";

  auto target = MakePlugin();
  // Without this step the target would differ from the source at parameter 3 alone, as both start
  // from the same defaults. 1.0 lies inside both ranges, so it is stored unclamped.
  for (int i = 0; i < kParameters; ++i)
    target->GetParameter(i)->SetValue(1.0);
  EXPECT_EQ(target->LoadParameters(chunk, 0), 128);
  EXPECT_EQ(Values(*target), Values(*source));
  // Setting values directly on the parameters records nothing in `changed`; the single run 0..15
  // comes from the load.
  EXPECT_EQ(target->changed, kEveryIndex);

  // The base state forms are the parameter block, appended after what is already there.
  StateChunk prefixed;
  // The integer takes 4 bytes, so the block spans bytes 4 to 132, and loading from 4 must end at
  // 132.
  prefixed.Append(std::int32_t{42});
  ASSERT_TRUE(source->SaveState(prefixed));
  EXPECT_EQ(prefixed.Size(), 132);
  EXPECT_EQ(target->LoadState(prefixed, 4), 132);
}

TEST(IPlugBaseState, ShortDataSetsTheFirstMissingValueAndStops) {
  auto source = MakePlugin();
  StateChunk chunk;
  source->SaveParameters(chunk);
  double last = 0.0;
  // Byte 120 is the last double, parameter 15's default: 1.0 + 0.25 * 15 = 4.75.
  chunk.ReadAt(120, last);

  auto plug = MakePlugin();
  for (int i = 0; i < kParameters; ++i)
    plug->GetParameter(i)->SetValue(5.0);
  // Loading from 120 finds one double. Parameter 0 takes 4.75, parameter 1 gets 0.0 for its
  // missing value, and the parameters after it keep their 5.0.
  EXPECT_EQ(plug->LoadParameters(chunk, 120), -1);
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), last);
  EXPECT_DOUBLE_EQ(plug->GetParameter(1)->Value(), 1.0) << "0.0 clamped to the range 1..10";
  for (int i = 2; i < kParameters; ++i)
    EXPECT_DOUBLE_EQ(plug->GetParameter(i)->Value(), 5.0);
  EXPECT_EQ(plug->changed, kEveryIndex) << "every parameter is announced, also on failure";
}

TEST(IPlugBaseState, NegativePositionChangesNothing) {
  auto plug = MakePlugin();
  StateChunk chunk;
  plug->SaveParameters(chunk);
  const auto before = Values(*plug);
  for (int pos : {-1, -100, std::numeric_limits<int>::min()}) {
    plug->changed.clear();
    // A negative position comes back unchanged instead of -1, so -100 returns -100, yet the
    // parameters are still announced.
    EXPECT_EQ(plug->LoadParameters(chunk, pos), pos);
    EXPECT_EQ(Values(*plug), before);
    EXPECT_EQ(plug->changed, kEveryIndex);
  }
}

TEST(IPlugBaseState, StoredValuesAreClampedAndNaNIsIgnored) {
  StateChunk chunk;
  chunk.Append(20.0);
  chunk.Append(std::numeric_limits<double>::quiet_NaN());
  chunk.Append(-std::numeric_limits<double>::infinity());
  chunk.Append(std::numeric_limits<double>::infinity());
  auto plug = MakePlugin();
  const double before = plug->GetParameter(1)->Value();
  // The result is -1 because the chunk ends after four of the sixteen values, but the four that
  // are present have been applied.
  EXPECT_EQ(plug->LoadParameters(chunk, 0), -1);
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), 12.0);
  EXPECT_DOUBLE_EQ(plug->GetParameter(1)->Value(), before) << "a damaged value is not taken";
  EXPECT_DOUBLE_EQ(plug->GetParameter(2)->Value(), -12.0);
  EXPECT_DOUBLE_EQ(plug->GetParameter(3)->Value(), 10.0);
}

// Another thread tries the lock during each notification and has to fail, which shows that the
// load still holds it while ParameterChanged runs.
TEST(IPlugBaseState, LoadHoldsTheLockThroughParameterChanged) {
  static IPlugBase* current = nullptr;
  static std::atomic<int> lockedOut{0};
  auto plug = MakePlugin();
  current = plug.get();
  // Statics outlive the test body, so the count has to be reset in case the test is repeated in
  // one process.
  lockedOut = 0;
  plug->onParameterChanged = [](int) {
    // The attempt needs its own thread: on the owning thread try_lock would succeed for a
    // recursive mutex and be undefined for a plain one. The join keeps the attempt within the
    // callback.
    std::thread other([] {
      if (!current->GetLock().try_lock())
        ++lockedOut;
      else
        current->GetLock().unlock();
    });
    other.join();
  };
  StateChunk chunk;
  plug->SaveParameters(chunk);
  plug->LoadParameters(chunk, 0);
  EXPECT_EQ(lockedOut.load(), kParameters);
  plug->onParameterChanged = nullptr;
}

TEST(IPlugBaseState, StateMatchesAtSinglePrecision) {
  struct Case {
    const char* what;
    double stored;
    double current;
    bool matches;
  };
  // A gap of 1e-7 still counts as a match while 1e-4 does not. NaN and values too large for a
  // float have to give a mismatch.
  for (const Case& c : {Case{"equal in single precision", 0.1, 0.1000001, true},
                        Case{"a real difference", 0.1, 0.1001, false},
                        Case{"NaN stored", std::numeric_limits<double>::quiet_NaN(), 0.1, false},
                        Case{"beyond the float range", 1e300, 10.0, false}}) {
    auto plug = MakePlugin();
    StateChunk chunk;
    chunk.Append(123.0); // one double before the block: the block starts at double index 1
    plug->SaveParameters(chunk);
    plug->GetParameter(4)->SetValue(c.current);
    // Writing the bytes directly gets NaN and 1e300 into the block, which SetValue would ignore or
    // clamp. Parameter 4 sits at byte (1 + 4) * 8 = 40.
    std::memcpy(chunk.Data() + (1 + 4) * sizeof(double), &c.stored, sizeof c.stored);
    EXPECT_EQ(plug->StateMatches(chunk.Data(), chunk.Size(), 1), c.matches) << c.what;
  }
}

// The start index of StateMatches counts doubles, not bytes: index 1 would need 8 + 128 = 136
// bytes and the chunk has 128. The largest int tests that scaling the index to bytes does not wrap
// back into range.
TEST(IPlugBaseState, StateMatchesOnlyWhereTheBlockFits) {
  auto plug = MakePlugin();
  StateChunk chunk;
  plug->SaveParameters(chunk);
  EXPECT_TRUE(plug->StateMatches(chunk.Data(), chunk.Size(), 0));
  EXPECT_FALSE(plug->StateMatches(chunk.Data(), chunk.Size() - 1, 0));
  EXPECT_FALSE(plug->StateMatches(chunk.Data(), chunk.Size(), 1));
  EXPECT_FALSE(plug->StateMatches(chunk.Data(), chunk.Size(), -1));
  EXPECT_FALSE(plug->StateMatches(nullptr, 128, 0));
  EXPECT_FALSE(plug->StateMatches(chunk.Data(), chunk.Size(), std::numeric_limits<int>::max()));

  // A block behind a prefix of any length, as a plug-in class's state holds it.
  StateChunk prefixed;
  // Four length bytes and three letters put the block at byte 7, a position that no index in
  // doubles can express; ParameterBlockMatches therefore takes bytes. From byte 8 the block would
  // end at 136, one past the 135 bytes held.
  prefixed.AppendString("odd");
  plug->SaveParameters(prefixed);
  EXPECT_TRUE(plug->ParameterBlockMatches(prefixed.Data(), prefixed.Size(), 7));
  EXPECT_FALSE(plug->ParameterBlockMatches(prefixed.Data(), prefixed.Size(), 8));
  EXPECT_FALSE(plug->ParameterBlockMatches(prefixed.Data(), prefixed.Size(), -7));
}

} // namespace
