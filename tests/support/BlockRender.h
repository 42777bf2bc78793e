#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace korvel::test {

using Channels = std::vector<std::vector<float>>; // channels x frames

// Renders `input` in blocks of `block` frames (the last one shorter) as a host does: `render`
// gets the block's first frame, the inputs, the outputs and the frame count.
inline Channels RenderInBlocks(
    const Channels& input, int block,
    const std::function<void(long long start, const float* const*, float* const*, int)>& render) {
  const std::size_t frames = input.empty() ? 0 : input[0].size();
  Channels output(input.size(), std::vector<float>(frames));
  std::vector<const float*> in(input.size());
  std::vector<float*> out(input.size());
  for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(block)) {
    for (std::size_t c = 0; c < input.size(); ++c) {
      in[c] = input[c].data() + start;
      out[c] = output[c].data() + start;
    }
    render(static_cast<long long>(start), in.data(), out.data(),
           static_cast<int>(std::min(frames - start, static_cast<std::size_t>(block))));
  }
  return output;
}

} // namespace korvel::test
