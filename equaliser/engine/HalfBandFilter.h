#pragma once

#include <array>

// Polyphase IIR half-band filter: two parallel chains of first-order all-pass
// sections (even sections form chain 0, odd ones chain 1). Upsampling feeds
// each input to both chains and writes both outputs; downsampling feeds the
// two phases of each input pair to the chains and averages their outputs.
class HalfBandFilter {
public:
  static constexpr int kMaxCoefs = 32;

  // coefCount is limited to 1..32; transition is the width of the transition
  // band as a fraction of the higher rate (the engine uses 8 and 0.01).
  HalfBandFilter(int coefCount, double transition);

  // Reads count samples and writes 2 * count.
  void Upsample(double* output, const double* input, int count);
  // Reads 2 * count samples and writes count.
  void Downsample(double* output, const double* input, int count);

  int CoefCount() const { return coefCount; }
  double OutputScale() const { return outputScale; }
  const double* Coefs() const { return coefs.data(); }
  double* XState() { return xState.data(); }
  double* YState() { return yState.data(); }
  const double* XState() const { return xState.data(); }
  const double* YState() const { return yState.data(); }

  // The all-pass coefficients for a transition band, in section order.
  static std::array<double, kMaxCoefs> Design(int coefCount, double transition);

private:
  // s0 through chain 0 and s1 through chain 1, section pair by section pair.
  void RunChains(double& s0, double& s1);

  int coefCount;
  double outputScale = 0.5;
  double flush = 1e-18;
  alignas(64) std::array<double, kMaxCoefs> coefs{};
  alignas(64) std::array<double, kMaxCoefs> xState{};
  alignas(64) std::array<double, kMaxCoefs> yState{};
};
