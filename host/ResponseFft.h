#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// A complex discrete Fourier transform of a power-of-two size, in double precision, with the
// twiddle factors computed once from their exact angles so rounding does not build up over the
// million-point transforms a long sweep needs.
class ResponseFft {
public:
  // The smallest power of two at least `frames`.
  static std::size_t SizeFor(std::size_t frames);

  explicit ResponseFft(std::size_t size); // size: a power of two
  std::size_t Size() const { return size; }

  // In place: X[k] = sum x[n] e^(-2 pi i k n / N). `data` holds Size() values.
  void Forward(std::complex<double>* data) const;
  // In place, scaled by 1/N, so Inverse(Forward(x)) is x.
  void Inverse(std::complex<double>* data) const;

private:
  void Transform(std::complex<double>* data, bool inverse) const;

  std::size_t size;
  std::vector<std::complex<double>> twiddles; // e^(-2 pi i k / N) for k < N/2
};
