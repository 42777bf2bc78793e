#pragma once

#include <atomic>

// The four band filters of an equaliser stage: first-order low and high
// shelves, a second-order peak and a second-order high-pass.
//
// Coefficients, gains and bypass flags are atomic: a setter thread stores them
// while the audio thread reads them; the filters' own Process reloads them for
// every sample (the engine's kernel every 16 samples), so a change takes effect
// within a few samples. A filter's coefficients and gain are read as one set
// (Load): a mix of old and new values can put a second-order filter's poles
// outside the unit circle (a high-pass moved from 5 Hz to 1 kHz, read with its
// new beta and old gamma, grows by 1.2 per sample), and a host automating fast
// enough kept such mixes coming until the output overflowed. The frequency
// fields are plain and belong to the setter thread.

// Added to and then subtracted from every recursive value: magnitudes far
// below it come out as exactly zero, so no denormal number enters a state.
// Evaluated in that order; the build never allows reassociation (no fast-math).
inline constexpr double kDenormalFlush = 1e-18;

template <typename T>
inline T FlushDenormal(T r) {
  return (r + kDenormalFlush) - kDenormalFlush;
}

template <typename T>
struct FirstOrderState {
  T x1{};
  T y1{};
};

template <typename T>
struct SecondOrderState {
  T x1{};
  T x2{};
  T y1{};
  T y2{};
};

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

  double SampleRate() const { return sampleRate; }
  double Frequency() const { return frequency; }
  double MinFrequency() const { return minFrequency; }
  double MaxFrequency() const { return maxFrequency; }
  double Omega() const { return omega; }
  double GainDb() const { return gainDb.load(std::memory_order_relaxed); }
  double GainLinear() const { return gainLinear.load(std::memory_order_acquire); }

protected:
  BandFilter(double sampleRate, double minFrequency);
  ~BandFilter() = default;
  virtual void ComputeCoefficients() = 0;

  // A sequence lock over the coefficients and the gain: odd while a setter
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
  std::atomic<double> gainLinear;
  std::atomic<unsigned> version{0};
};

// The two first-order shelves: x + (A - 1) r, where r is a first-order filter of the input with
// a pole coefficient (a1) and an input gain (b0); they differ only in how r is formed and in the
// formulas for a1 and b0.
class FirstOrderShelfFilter : public BandFilter {
public:
  struct Coefficients {
    double a1, b0, gain;
  };

  // [audio thread]
  Coefficients Load() const {
    return ReadConsistent(
        [this]() -> Coefficients {
          return {a1.load(std::memory_order_acquire), b0.load(std::memory_order_acquire),
                  GainLinear()};
        },
        lastWhole);
  }

  FirstOrderState<double>& State() { return state; }
  const FirstOrderState<double>& State() const { return state; }

protected:
  using BandFilter::BandFilter;
  ~FirstOrderShelfFilter() = default;

  void StoreCoefficients(double newA1, double newB0) {
    a1.store(newA1);
    b0.store(newB0);
  }

  FirstOrderState<double> state;

private:
  std::atomic<double> a1{0.0}, b0{0.0};
  mutable Coefficients lastWhole{}; // the reader's
};

// x + (A - 1) r, with r a first-order low-pass of the input.
class LowShelfFilter final : public FirstOrderShelfFilter {
public:
  explicit LowShelfFilter(double sampleRate);

  template <typename T>
  static T Tick(T x, const Coefficients& c, FirstOrderState<T>& s) {
    const T r = FlushDenormal((x + s.x1) * c.b0 + c.a1 * s.y1);
    s.x1 = x;
    s.y1 = r;
    return x + (c.gain - 1.0) * r;
  }
  // [audio thread]
  void Process(double* buffer, int count);

private:
  void ComputeCoefficients() override;
};

// x + (A - 1) r, with r a first-order high-pass of the input.
class HighShelfFilter final : public FirstOrderShelfFilter {
public:
  explicit HighShelfFilter(double sampleRate);

  template <typename T>
  static T Tick(T x, const Coefficients& c, FirstOrderState<T>& s) {
    const T r = FlushDenormal((x - s.x1) * c.b0 + c.a1 * s.y1);
    s.x1 = x;
    s.y1 = r;
    return x + (c.gain - 1.0) * r;
  }
  // [audio thread]
  void Process(double* buffer, int count);

private:
  void ComputeCoefficients() override;
};

// The Mid band: x + (A - 1) r, with r a band-pass of quality 1.25.
class PeakFilter final : public BandFilter {
public:
  static constexpr double kQuality = 1.25;
  struct Coefficients {
    double beta, gamma, h, gain;
  };

  explicit PeakFilter(double sampleRate);

  // [audio thread]
  Coefficients Load() const {
    return ReadConsistent(
        [this]() -> Coefficients {
          return {beta.load(std::memory_order_acquire), gamma.load(std::memory_order_acquire),
                  h.load(std::memory_order_acquire), GainLinear()};
        },
        lastWhole);
  }
  template <typename T>
  static T Tick(T x, const Coefficients& c, SecondOrderState<T>& s) {
    const T r = FlushDenormal(2.0 * ((x - s.x2) * c.h + c.gamma * s.y1 - c.beta * s.y2));
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = r;
    return x + (c.gain - 1.0) * r;
  }
  // [audio thread]
  void Process(double* buffer, int count);

  SecondOrderState<double>& State() { return state; }
  const SecondOrderState<double>& State() const { return state; }

private:
  void ComputeCoefficients() override;

  std::atomic<double> beta{0.0}, gamma{0.0}, h{0.0};
  SecondOrderState<double> state;
  mutable Coefficients lastWhole{}; // the reader's
};

// Second-order high-pass with damping 1.375 (Q about 0.727); no gain of its own.
class HighPassFilter final : public BandFilter {
public:
  static constexpr double kDamping = 1.375;
  struct Coefficients {
    double beta, gamma, a;
  };

  explicit HighPassFilter(double sampleRate);

  // [audio thread]
  Coefficients Load() const {
    return ReadConsistent(
        [this]() -> Coefficients {
          return {beta.load(std::memory_order_acquire), gamma.load(std::memory_order_acquire),
                  a.load(std::memory_order_acquire)};
        },
        lastWhole);
  }
  template <typename T>
  static T Tick(T x, const Coefficients& c, SecondOrderState<T>& s) {
    const T r =
        FlushDenormal(2.0 * ((x - 2.0 * s.x1 + s.x2) * c.a + c.gamma * s.y1 - c.beta * s.y2));
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = r;
    return r;
  }
  // [audio thread]
  void Process(double* buffer, int count);

  SecondOrderState<double>& State() { return state; }
  const SecondOrderState<double>& State() const { return state; }

private:
  void ComputeCoefficients() override;

  std::atomic<double> beta{0.0}, gamma{0.0}, a{0.0};
  SecondOrderState<double> state;
  mutable Coefficients lastWhole{}; // the reader's
};
