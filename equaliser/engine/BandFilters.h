#pragma once

#include <atomic>

// The four band filters of an equaliser stage: first-order low and high
// shelves, a second-order peak and a second-order high-pass, all in the
// trapezoidal-integrator (zero-delay-feedback) form. Their states are the
// integrators' states, so a new frequency or gain changes how fast the states
// move, not what they mean: a setting that moves leaves no burst behind, where
// the direct forms' states (past inputs and outputs of the old filter) fed the
// new poles a signal they were not made for. For settings that stand still
// the transfer functions are those of the bilinear-transformed designs the
// direct forms had.
//
// Every filter is one linear step on its states, written out as the matrix it
// is (s' = F s + G x, out = C s + D x), which both the filters' own Process and
// the engine's kernel evaluate in the same order.
//
// The coefficients, with the setting they were designed for, are atomic: a
// setter thread stores them while the audio thread reads them. A filter's set
// is read as one whole (Load): a mix of old and new values would be a filter
// nobody designed. The frequency fields are plain and belong to the setter
// thread.

// Added to and then subtracted from every recursive value: magnitudes far
// below it come out as exactly zero, so no denormal number enters a state.
// Evaluated in that order; the build never allows reassociation (no fast-math).
inline constexpr double kDenormalFlush = 1e-18;

template <typename T>
inline T FlushDenormal(T r) {
  return (r + kDenormalFlush) - kDenormalFlush;
}

// What a filter's coefficients are designed from: frequency in Hz, gain in dB
// (the high-pass ignores it) and the rate in Hz.
struct BandSetting {
  double frequency, gainDb, rate;
};

// A first-order shelf on its integrator state s: s' = feedback s + input x,
// out = dry x + wet s (the output uses s before the update).
struct ShelfCoefficients {
  double feedback, input, dry, wet;
};

// A second-order state-variable filter on its two integrator states, with u = x - s2:
// s1' = p s1 + q u, s2' = s2 + q s1 + r u, out = d x + c1 s1 + cu u (the output uses the
// states before the update). The peak's d is 1 and its step adds x itself (SecondOrderTick<true>),
// one multiplication fewer.
struct SecondOrderCoefficients {
  double p, q, r, d, c1, cu;
};

template <typename T>
struct FirstOrderState {
  T s{};
};

template <typename T>
struct SecondOrderState {
  T s1{};
  T s2{};
};

template <typename T>
inline T ShelfTick(T x, const ShelfCoefficients& c, FirstOrderState<T>& st) {
  const T out = c.dry * x + c.wet * st.s;
  st.s = FlushDenormal(c.feedback * st.s + c.input * x);
  return out;
}

template <bool UnitDry, typename T>
inline T SecondOrderTick(T x, const SecondOrderCoefficients& c, SecondOrderState<T>& st) {
  const T u = x - st.s2;
  const T dry = UnitDry ? x : c.d * x;
  const T out = dry + c.c1 * st.s1 + c.cu * u;
  const T s1 = FlushDenormal(c.p * st.s1 + c.q * u);
  st.s2 = FlushDenormal(st.s2 + c.q * st.s1 + c.r * u);
  st.s1 = s1;
  return out;
}

// The same filter crossfaded with its input: out = wet x filtered + (1 - wet) x x. Only the
// output coefficients change, so the states keep running through a fade.
ShelfCoefficients Crossfaded(const ShelfCoefficients& c, double wet);
SecondOrderCoefficients Crossfaded(const SecondOrderCoefficients& c, double wet);

// Design fields shared by every band filter.
class BandFilter {
public:
  BandFilter(const BandFilter&) = delete;
  BandFilter& operator=(const BandFilter&) = delete;

  // Clamped to [minFrequency, maxFrequency].
  // [any thread]
  void SetFrequency(double hz);
  // Clamped to [-20, 20] dB.
  // [any thread]
  void SetGainDb(double db);
  // Lowers the frequency to the new maximum if needed, never raises it back.
  // [any thread]
  void SetSampleRate(double rate);

  // The highest frequency a filter at this rate takes: rate / 2 - 1 Hz, so omega stays below pi.
  static double MaxFrequencyFor(double rate) { return rate / 2.0 - 1.0; }
  static double OmegaFor(double frequency, double rate);
  static double LinearGainFor(double db);

  double SampleRate() const { return sampleRate; }
  double Frequency() const { return frequency; }
  double MinFrequency() const { return minFrequency; }
  double MaxFrequency() const { return maxFrequency; }
  double Omega() const { return omega; }
  double GainDb() const { return gainDb.load(std::memory_order_relaxed); }
  double GainLinear() const { return LinearGainFor(GainDb()); }
  // Even and unchanged for as long as the coefficients stay as they are; a reader that saw the
  // same even value before need not load them again.
  // [audio thread]
  unsigned Version() const { return version.load(std::memory_order_acquire); }

protected:
  BandFilter(double sampleRate, double minFrequency);
  ~BandFilter() = default;
  virtual void ComputeCoefficients() = 0;
  BandSetting CurrentSetting() const { return {frequency, GainDb(), sampleRate}; }

  // A sequence lock over the coefficients and their setting: odd while a setter
  // stores them. Setters are serialised by their caller (the engine lets one
  // setter at a time apply requests). The reader (one thread at a time: the audio thread) never
  // waits: when a few attempts all overlap a setter's stores, it keeps the last whole set it read,
  // and the change is heard from a later read.
  template <typename Set, typename Read>
  Set ReadConsistent(Read read, Set& lastWhole) const {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      // The reads are acquire loads: one that sees a setter's store also sees that the setter
      // had begun, so the second look at the version cannot miss it.
      const unsigned before = version.load(std::memory_order_acquire);
      const Set values = read();
      if ((before & 1u) == 0 && version.load(std::memory_order_relaxed) == before) {
        lastWhole = values;
        return values;
      }
    }
    return lastWhole;
  }

  // The setting's fields as stored beside the coefficients.
  BandSetting LoadSetting() const {
    return {storedFrequency.load(std::memory_order_acquire),
            storedGainDb.load(std::memory_order_acquire),
            storedRate.load(std::memory_order_acquire)};
  }
  void StoreSetting(const BandSetting& s) {
    storedFrequency.store(s.frequency);
    storedGainDb.store(s.gainDb);
    storedRate.store(s.rate);
  }

private:
  static constexpr int kReadAttempts = 16;

  // Around every change of coefficients after construction.
  void BeginWrite();
  void EndWrite();

  void SetRateFields(double rate);

  double sampleRate;
  double frequency = 4000.0;
  double minFrequency;
  double maxFrequency;
  double omega;
  std::atomic<double> gainDb{1.0};
  std::atomic<double> storedFrequency{0.0}, storedGainDb{0.0}, storedRate{0.0};
  std::atomic<unsigned> version{0};
};

// Coefficients of type C, stored atomically beside the setting they were designed for.
template <typename C>
struct FilterSet {
  C coefficients;
  BandSetting setting;
};

template <typename C, int N>
class StoredCoefficients {
public:
  void Store(const C& c) {
    const auto words = __builtin_bit_cast(Words, c);
    for (int i = 0; i < N; ++i)
      values[i].store(words.w[i]);
  }
  C Load() const {
    Words words;
    for (int i = 0; i < N; ++i)
      words.w[i] = values[i].load(std::memory_order_acquire);
    return __builtin_bit_cast(C, words);
  }

private:
  struct Words {
    double w[N];
  };
  static_assert(sizeof(Words) == sizeof(C));
  std::atomic<double> values[N]{};
};

// The two first-order shelves: x + (A - 1) times the low-pass (low shelf) or high-pass (high
// shelf) output of one trapezoidal integrator with gain G = g / (1 + g), g being the prewarped
// corner the direct forms used (tan(w / 2) x 4 / (A + 1), respectively x (A + 1) / 4):
// v = G (x - s), lp = v + s, s' = lp + v.
class FirstOrderShelfFilter : public BandFilter {
public:
  using Coefficients = ShelfCoefficients;
  using Set = FilterSet<ShelfCoefficients>;

  // [audio thread]
  Set Load() const {
    return ReadConsistent([this]() -> Set { return {stored.Load(), LoadSetting()}; }, lastWhole);
  }
  // [audio thread]
  void Process(double* buffer, int count);

  FirstOrderState<double>& State() { return state; }
  const FirstOrderState<double>& State() const { return state; }

protected:
  using BandFilter::BandFilter;
  ~FirstOrderShelfFilter() = default;
  void Store(const ShelfCoefficients& c) {
    stored.Store(c);
    StoreSetting(CurrentSetting());
  }

private:
  FirstOrderState<double> state;
  StoredCoefficients<ShelfCoefficients, 4> stored;
  mutable Set lastWhole{}; // the reader's
};

class LowShelfFilter final : public FirstOrderShelfFilter {
public:
  explicit LowShelfFilter(double sampleRate);
  // [any thread]
  static ShelfCoefficients Design(const BandSetting& setting);
  // The same from omega and the linear gain (Design's own steps, so the same bits).
  // [any thread]
  static ShelfCoefficients Design(double omega, double gainLinear);

private:
  void ComputeCoefficients() override;
};

class HighShelfFilter final : public FirstOrderShelfFilter {
public:
  explicit HighShelfFilter(double sampleRate);
  // [any thread]
  static ShelfCoefficients Design(const BandSetting& setting);
  // The same from omega and the linear gain (Design's own steps, so the same bits).
  // [any thread]
  static ShelfCoefficients Design(double omega, double gainLinear);

private:
  void ComputeCoefficients() override;
};

// The two second-order filters: the state-variable filter with integrator gain g = tan(w / 2)
// and damping k, whose states are the two integrators'.
class SecondOrderFilter : public BandFilter {
public:
  using Coefficients = SecondOrderCoefficients;
  using Set = FilterSet<SecondOrderCoefficients>;

  // [audio thread]
  Set Load() const {
    return ReadConsistent([this]() -> Set { return {stored.Load(), LoadSetting()}; }, lastWhole);
  }

  SecondOrderState<double>& State() { return state; }
  const SecondOrderState<double>& State() const { return state; }

protected:
  using BandFilter::BandFilter;
  ~SecondOrderFilter() = default;
  void Store(const SecondOrderCoefficients& c) {
    stored.Store(c);
    StoreSetting(CurrentSetting());
  }
  // The state update of the state-variable filter with these g and k (d, c1 and cu unset), and
  // a1, a2, which give its band-pass output v1 = a1 s1 + a2 u.
  struct Svf {
    SecondOrderCoefficients update;
    double a1, a2;
  };
  static Svf StateVariable(double g, double k);
  template <bool UnitDry>
  void Run(double* buffer, int count) {
    for (int i = 0; i < count; ++i)
      buffer[i] = SecondOrderTick<UnitDry>(buffer[i], Load().coefficients, state);
  }

private:
  SecondOrderState<double> state;
  StoredCoefficients<SecondOrderCoefficients, 6> stored;
  mutable Set lastWhole{}; // the reader's
};

// The Mid band: x + (A - 1) k v1, the band-pass scaled to unity gain at its centre, with quality
// 1.25. The direct form's K = tan(w / 2Q) x 4 / (A + 1) becomes k = 2 K / sin(w).
class PeakFilter final : public SecondOrderFilter {
public:
  static constexpr double kQuality = 1.25;

  explicit PeakFilter(double sampleRate);
  // [any thread]
  static SecondOrderCoefficients Design(const BandSetting& setting);
  // The same from omega and the linear gain (Design's own steps, so the same bits).
  // [any thread]
  static SecondOrderCoefficients Design(double omega, double gainLinear);
  // [audio thread]
  void Process(double* buffer, int count) { Run<true>(buffer, count); }

private:
  void ComputeCoefficients() override;
};

// Second-order high-pass x - k v1 - v2 with damping k = 1.375 (Q about 0.727); no gain of its own.
class HighPassFilter final : public SecondOrderFilter {
public:
  static constexpr double kDamping = 1.375;

  explicit HighPassFilter(double sampleRate);
  // [any thread]
  static SecondOrderCoefficients Design(const BandSetting& setting);
  // The same from omega and the linear gain (Design's own steps, so the same bits).
  // [any thread]
  static SecondOrderCoefficients Design(double omega, double gainLinear);
  // [audio thread]
  void Process(double* buffer, int count) { Run<false>(buffer, count); }

private:
  void ComputeCoefficients() override;
};
