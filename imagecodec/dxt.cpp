#include "imagecodec/dxt.h"

#include <squish.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "common/rows.h"
#include "imagecodec/image.h"

namespace imagecodec {

// How a block is encoded:
// - Blocks of at most four colours (after DXT1's alpha rule): libsquish's
//   cluster fit, then each pixel takes its nearest palette colour, and a
//   block that still does not decode exactly gets libsquish's iterative
//   fit too; the better of the two stays. Pixels decoded from DXT blocks
//   (the recompress pass) are always such blocks, and this finds their
//   blocks again almost everywhere; where it does not, a direct search of
//   the palette does (below). Single-colour blocks get libsquish's best
//   single-colour endpoints.
// - Every other block, the everyday case of pixels that never were DXT:
//   our own fit of the colours, below, and libsquish's DXT3 or DXT5 alpha.
//   libsquish 1.15 as Debian builds it (no SIMD) spends 12 to 40 us a
//   block in its cluster fit, too slow for a 2048x2048 texture on two
//   cores; stb_dxt is fast but loses 0.4 to 0.8 dB, and neither a mix of
//   the two nor libsquish's range fit holds the error of every block near
//   cluster fit's. Our fit takes a third to an eighth of cluster fit's time
//   and ends 0.4 to 0.65 dB above it (bench/README.md has the figures).
//
// The block loops are ours rather than squish's CompressImage and
// DecompressImage: those run under OpenMP, whose worker threads spin on a
// shared machine. Our own threads take whole rows of blocks.

namespace {

int squish_flags(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      return squish::kDxt1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      return squish::kDxt3;
    default:
      return squish::kDxt5;
  }
}

// ---------------------------------------------------------------------------
// Blocks of few colours: libsquish.

// Cluster fit orders the pixels along one axis and may give a pixel an
// index whose colour, as decoders round it, is not the nearest one; on
// pixels that were themselves decoded from DXTn (the recompress pass) that
// costs exactness. Keeping the endpoints and picking each pixel's nearest
// decoded palette colour can only lower the error. DXT1 blocks in their
// three-colour mode (transparency) are left as they are.
void refine_colour_indices(const std::uint8_t* rgba, int mask, std::uint8_t* colour_block, bool is_dxt1) {
  const std::uint32_t c0 = colour_block[0] | colour_block[1] << 8;
  const std::uint32_t c1 = colour_block[2] | colour_block[3] << 8;
  if (is_dxt1 && c0 <= c1) return;
  int palette[4][3];
  for (int e = 0; e < 2; ++e) {
    std::uint32_t c = e == 0 ? c0 : c1;
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    palette[e][0] = static_cast<int>(r << 3 | r >> 2);
    palette[e][1] = static_cast<int>(g << 2 | g >> 4);
    palette[e][2] = static_cast<int>(b << 3 | b >> 2);
  }
  for (int k = 0; k < 3; ++k) {
    palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
    palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
  }
  std::uint32_t indices = static_cast<std::uint32_t>(colour_block[4]) | colour_block[5] << 8 | colour_block[6] << 16 |
                          static_cast<std::uint32_t>(colour_block[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    std::uint32_t current = (indices >> (2 * i)) & 3;
    int best_error = 0;
    for (int k = 0; k < 3; ++k) {
      int d = rgba[4 * i + k] - palette[current][k];
      best_error += d * d;
    }
    for (std::uint32_t candidate = 0; candidate < 4 && best_error > 0; ++candidate) {
      int error = 0;
      for (int k = 0; k < 3; ++k) {
        int d = rgba[4 * i + k] - palette[candidate][k];
        error += d * d;
      }
      if (error < best_error) {
        best_error = error;
        current = candidate;
      }
    }
    indices = (indices & ~(3u << (2 * i))) | current << (2 * i);
  }
  for (int k = 0; k < 4; ++k) colour_block[4 + k] = static_cast<std::uint8_t>(indices >> (8 * k));
}

// Squared error, over the pixels in `mask`, of a block against its 16
// RGBA source pixels.
std::uint32_t block_error(const std::uint8_t* rgba, int mask, const std::uint8_t* block, int flags) {
  std::uint8_t decoded[64];
  squish::Decompress(decoded, block, flags);
  std::uint32_t error = 0;
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    for (int c = 0; c < 4; ++c) {
      int d = int(rgba[4 * i + c]) - int(decoded[4 * i + c]);
      error += static_cast<std::uint32_t>(d * d);
    }
  }
  return error;
}

void compress_few_colours(const std::uint8_t* rgba, int mask, D3DFORMAT block_format, std::uint8_t* block) {
  const int flags = squish_flags(block_format);
  const bool is_dxt1 = block_format == D3DFMT_DXT1;
  const std::uint32_t colour_offset = is_dxt1 ? 0 : 8;
  squish::CompressMasked(rgba, mask, block, flags | squish::kColourClusterFit);
  refine_colour_indices(rgba, mask, block + colour_offset, is_dxt1);
  std::uint32_t error = block_error(rgba, mask, block, flags);
  if (error == 0) return;
  std::uint8_t second[16];
  squish::CompressMasked(rgba, mask, second, flags | squish::kColourIterativeClusterFit);
  refine_colour_indices(rgba, mask, second + colour_offset, is_dxt1);
  if (block_error(rgba, mask, second, flags) < error) std::memcpy(block, second, bytes_per_block(block_format));
}

// libsquish's DXT3 or DXT5 alpha of the block, in the first 8 bytes of
// `block`. Alpha is encoded apart from colour; with the colour cleared,
// libsquish's colour fit is its quick single-colour one.
void compress_alpha(const std::uint8_t* rgba, int mask, D3DFORMAT block_format, std::uint8_t* block) {
  std::uint8_t alpha_only[64] = {};
  for (int i = 0; i < 16; ++i) alpha_only[4 * i + 3] = rgba[4 * i + 3];
  std::uint8_t whole[16];
  squish::CompressMasked(alpha_only, mask, whole, squish_flags(block_format) | squish::kColourClusterFit);
  std::memcpy(block, whole, 8);
}

// ---------------------------------------------------------------------------
// Blocks of more colours: our own fit.
//
// The endpoints start on the principal axis of the block's colours, from
// the published kind of DXT encoder, in a few placements: the colours'
// extent along the axis mapped onto the whole palette line, onto its
// middle third and onto either two-thirds (colours that span less than a
// grid step are best served by palette entries that straddle them), the
// means of the two groups that the axis best cuts the colours into (an
// outlier and the rest), and a flat start whose middle palette entry is
// the mean colour. Each start is then refined as decoders see it: every
// pixel takes its nearest decoded palette colour, and with the indices
// fixed the error is a sum over the channels, each a function of its own
// two endpoints, so each channel's pair is searched on the grid next to
// the current pair and to the least-squares pair. Every start gets one
// such round; the best one is refined while its error falls.

constexpr int CHANNEL_MAX[3] = {31, 63, 31};
constexpr int REFINE_RADIUS = 1;
constexpr int MAX_REFINE_ROUNDS = 8;

inline int expand_channel(int value, int channel) {
  return channel == 1 ? (value << 2 | value >> 4) : (value << 3 | value >> 2);
}

inline int snap_to_grid(float value, int channel) {
  const float grid_max = static_cast<float>(CHANNEL_MAX[channel]);
  return static_cast<int>(std::min(std::max(value * grid_max / 255.0f, 0.0f), grid_max) + 0.5f);
}

// The opaque pixels of the block that take part: where each is, how many
// distinct colours they hold, and their colours one array a channel,
// padded to 16 with copies of the first pixel that weigh nothing, so that
// the loops over them have a fixed length that compilers vectorise.
struct FitPixels {
  int count = 0;
  int pixel[16];
  int distinct = 0;
  std::int32_t channel[3][16];
  float colour[3][16];  // the same values
  float weight[16];
};

FitPixels gather_pixels(const std::uint8_t* rgba, const bool fitted[16]) {
  FitPixels pixels;
  std::uint32_t seen[16];
  for (int i = 0; i < 16; ++i) {
    if (!fitted[i]) continue;
    const std::uint8_t* pixel = rgba + 4 * i;
    for (int c = 0; c < 3; ++c) pixels.channel[c][pixels.count] = pixel[c];
    pixels.weight[pixels.count] = 1.0f;
    pixels.pixel[pixels.count++] = i;
    const std::uint32_t colour = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
    if (std::find(seen, seen + pixels.distinct, colour) == seen + pixels.distinct) seen[pixels.distinct++] = colour;
  }
  for (int p = pixels.count; p < 16; ++p) {
    for (int c = 0; c < 3; ++c) pixels.channel[c][p] = pixels.count > 0 ? pixels.channel[c][0] : 0;
    pixels.weight[p] = 0.0f;
  }
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 16; ++p) pixels.colour[c][p] = static_cast<float>(pixels.channel[c][p]);
  return pixels;
}

// The line through the pixels' mean colour along their principal axis, and
// the pixels' extent along it: mean + t * axis for t in [t_low, t_high].
// Cut in two along the axis where the two groups hold their colours best,
// the pixels have group means low_mean and high_mean.
struct ColourLine {
  float mean[3] = {};
  float axis[3] = {};
  float t_low = 0.0f, t_high = 0.0f;
  float low_mean[3] = {}, high_mean[3] = {};
};

// The two-group cut: with the pixels in axis order and prefix[k] the sum
// of the first k colours, the cut after k leaves the squared error
// sum |x|^2 - |prefix[k]|^2 / k - |total - prefix[k]|^2 / (n - k), least
// where the subtracted terms are largest.
void cut_in_two(const FitPixels& pixels, const float t[16], ColourLine& line) {
  int order[16];
  for (int p = 0; p < pixels.count; ++p) order[p] = p;
  for (int p = 1; p < pixels.count; ++p)
    for (int q = p; q > 0 && t[order[q - 1]] > t[order[q]]; --q) std::swap(order[q - 1], order[q]);
  float total[3] = {};
  for (int p = 0; p < pixels.count; ++p)
    for (int c = 0; c < 3; ++c) total[c] += pixels.colour[c][p];
  float prefix[3] = {}, best_gain = -1.0f;
  for (int k = 1; k < pixels.count; ++k) {
    float low = 0.0f, high = 0.0f;
    for (int c = 0; c < 3; ++c) {
      prefix[c] += pixels.colour[c][order[k - 1]];
      low += prefix[c] * prefix[c];
      high += (total[c] - prefix[c]) * (total[c] - prefix[c]);
    }
    const float gain = low / float(k) + high / float(pixels.count - k);
    if (gain <= best_gain) continue;
    best_gain = gain;
    for (int c = 0; c < 3; ++c) {
      line.low_mean[c] = prefix[c] / float(k);
      line.high_mean[c] = (total[c] - prefix[c]) / float(pixels.count - k);
    }
  }
}

// The axis comes from power iteration on the covariance, started from its
// row of largest variance.
// The two groups (low_mean, high_mean) are found only when `with_groups`:
// the quick fit has no start from them.
ColourLine principal_line(const FitPixels& pixels, bool with_groups = true) {
  ColourLine line;
  for (int p = 0; p < pixels.count; ++p)
    for (int c = 0; c < 3; ++c) line.mean[c] += pixels.colour[c][p];
  for (float& m : line.mean) m /= static_cast<float>(pixels.count);
  float cov[3][3] = {};
  for (int p = 0; p < pixels.count; ++p) {
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = pixels.colour[c][p] - line.mean[c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) cov[r][c] += d[r] * d[c];
  }
  int start = 0;
  for (int c = 1; c < 3; ++c)
    if (cov[c][c] > cov[start][start]) start = c;
  float v[3] = {cov[start][0], cov[start][1], cov[start][2]};
  for (int iteration = 0; iteration < 8; ++iteration) {
    float w[3];
    for (int r = 0; r < 3; ++r) w[r] = cov[r][0] * v[0] + cov[r][1] * v[1] + cov[r][2] * v[2];
    float largest = std::max({std::abs(w[0]), std::abs(w[1]), std::abs(w[2])});
    if (largest == 0.0f) break;
    for (int c = 0; c < 3; ++c) v[c] = w[c] / largest;
  }
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) {  // one colour: a point
    std::memcpy(line.low_mean, line.mean, sizeof line.mean);
    std::memcpy(line.high_mean, line.mean, sizeof line.mean);
    return line;
  }
  for (int c = 0; c < 3; ++c) line.axis[c] = v[c] / length;
  line.t_low = FLT_MAX;
  line.t_high = -FLT_MAX;
  float t[16];
  for (int p = 0; p < pixels.count; ++p) {
    t[p] = 0.0f;
    for (int c = 0; c < 3; ++c) t[p] += (pixels.colour[c][p] - line.mean[c]) * line.axis[c];
    line.t_low = std::min(line.t_low, t[p]);
    line.t_high = std::max(line.t_high, t[p]);
  }
  if (with_groups) cut_in_two(pixels, t, line);
  return line;
}

// A colour block before packing.
struct ColourCandidate {
  int endpoint[2][3] = {};
  std::uint8_t index[16] = {};  // of every pixel of the block
  bool three_colour = false;
  int error = INT_MAX;  // over the fitted pixels, as decoded
};

// Palette entry `entry` of one channel from its two decoded endpoints,
// rounded as the decoders do.
inline int palette_value(int entry, int e0, int e1, bool three_colour) {
  switch (entry) {
    case 0:
      return e0;
    case 1:
      return e1;
    case 2:
      return three_colour ? (e0 + e1) / 2 : (2 * e0 + e1) / 3;
    default:
      return three_colour ? 0 : (e0 + 2 * e1) / 3;
  }
}

// Gives each pixel its nearest decoded palette colour (the lower index on a
// tie; the three-colour mode's fourth entry is transparent, never chosen
// here) and sets the candidate's error.
void assign_indices(const FitPixels& pixels, ColourCandidate& candidate) {
  int palette[4][3];
  for (int c = 0; c < 3; ++c) {
    int e0 = expand_channel(candidate.endpoint[0][c], c), e1 = expand_channel(candidate.endpoint[1][c], c);
    for (int entry = 0; entry < 4; ++entry) palette[entry][c] = palette_value(entry, e0, e1, candidate.three_colour);
  }
  // Floats hold these sums of squares exactly and multiply four at a time
  // on every x86-64 (32-bit integer products need SSE4.1).
  float best_error[16];
  std::int32_t best_entry[16];
  const int entries = candidate.three_colour ? 3 : 4;
  for (int entry = 0; entry < entries; ++entry) {
    const float r = static_cast<float>(palette[entry][0]), g = static_cast<float>(palette[entry][1]),
                b = static_cast<float>(palette[entry][2]);
    for (int p = 0; p < 16; ++p) {
      const float dr = pixels.colour[0][p] - r, dg = pixels.colour[1][p] - g, db = pixels.colour[2][p] - b;
      const float error = dr * dr + dg * dg + db * db;
      const bool better = entry == 0 || error < best_error[p];
      best_error[p] = better ? error : best_error[p];
      best_entry[p] = better ? entry : best_entry[p];
    }
  }
  float total = 0.0f;
  for (int p = 0; p < 16; ++p) total += pixels.weight[p] * best_error[p];
  for (int p = 0; p < pixels.count; ++p) candidate.index[pixels.pixel[p]] = static_cast<std::uint8_t>(best_entry[p]);
  candidate.error = static_cast<int>(total);
}

// Weight of endpoint 0 in each palette entry, as the fit sees them.
constexpr float ENDPOINT0_WEIGHT[2][4] = {{1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f}, {1.0f, 0.0f, 0.5f, 0.0f}};

// One round of refinement: with the indices fixed, each channel's pair of
// endpoints moves to the best one within REFINE_RADIUS grid steps of the
// current pair or of the least-squares pair for these indices, then the
// pixels take their nearest colours again. False when the error did not
// fall; the candidate then stays as it was.
bool refine_once(const FitPixels& pixels, ColourCandidate& candidate) {
  int count[4] = {}, sum[4][3] = {};
  for (int p = 0; p < pixels.count; ++p) {
    const int entry = candidate.index[pixels.pixel[p]];
    ++count[entry];
    for (int c = 0; c < 3; ++c) sum[entry][c] += pixels.channel[c][p];
  }
  // Least squares: with alpha the weight of endpoint 0 in a pixel and beta
  // = 1 - alpha that of endpoint 1, a = (alpha_x beta2 - beta_x alpha_beta)
  // / det and b = (beta_x alpha2 - alpha_x alpha_beta) / det.
  const float* weight = ENDPOINT0_WEIGHT[candidate.three_colour];
  float alpha2 = 0.0f, beta2 = 0.0f, alpha_beta = 0.0f;
  for (int entry = 0; entry < 4; ++entry) {
    alpha2 += count[entry] * weight[entry] * weight[entry];
    beta2 += count[entry] * (1.0f - weight[entry]) * (1.0f - weight[entry]);
    alpha_beta += count[entry] * weight[entry] * (1.0f - weight[entry]);
  }
  const float det = alpha2 * beta2 - alpha_beta * alpha_beta;
  ColourCandidate next = candidate;
  for (int c = 0; c < 3; ++c) {
    int centres[2][2] = {{candidate.endpoint[0][c], candidate.endpoint[1][c]}};
    int centre_count = 1;
    if (det > 1e-3f) {  // indices that use one endpoint's weight alone leave the line undetermined
      float alpha_x = 0.0f, beta_x = 0.0f;
      for (int entry = 0; entry < 4; ++entry) {
        alpha_x += weight[entry] * sum[entry][c];
        beta_x += (1.0f - weight[entry]) * sum[entry][c];
      }
      centres[1][0] = snap_to_grid((alpha_x * beta2 - beta_x * alpha_beta) / det, c);
      centres[1][1] = snap_to_grid((beta_x * alpha2 - alpha_x * alpha_beta) / det, c);
      centre_count = centres[1][0] == centres[0][0] && centres[1][1] == centres[0][1] ? 1 : 2;
    }
    // The channel's error less its pixels' own squared values, which the
    // indices fix: the sum over entries of v (count v - 2 sum).
    int best_error = INT_MAX;
    for (int k = 0; k < centre_count; ++k) {
      const int from0 = centres[k][0], from1 = centres[k][1];
      for (int q0 = std::max(0, from0 - REFINE_RADIUS); q0 <= std::min(CHANNEL_MAX[c], from0 + REFINE_RADIUS); ++q0) {
        for (int q1 = std::max(0, from1 - REFINE_RADIUS); q1 <= std::min(CHANNEL_MAX[c], from1 + REFINE_RADIUS); ++q1) {
          const int e0 = expand_channel(q0, c), e1 = expand_channel(q1, c);
          const int v2 = candidate.three_colour ? (e0 + e1) / 2 : (2 * e0 + e1) / 3;
          const int v3 = candidate.three_colour ? 0 : (e0 + 2 * e1) / 3;
          const int error = e0 * (count[0] * e0 - 2 * sum[0][c]) + e1 * (count[1] * e1 - 2 * sum[1][c]) +
                            v2 * (count[2] * v2 - 2 * sum[2][c]) + v3 * (count[3] * v3 - 2 * sum[3][c]);
          if (error < best_error) {
            best_error = error;
            next.endpoint[0][c] = q0;
            next.endpoint[1][c] = q1;
          }
        }
      }
    }
  }
  assign_indices(pixels, next);
  if (next.error >= candidate.error) return false;
  candidate = next;
  return true;
}

// For each 8-bit value and channel width, the endpoints whose middle
// palette entry (2/3 : 1/3 in four-colour blocks, 1/2 : 1/2 in
// three-colour ones) decodes nearest to it, and of those the closest pair.
class MiddleEntryTable {
 public:
  MiddleEntryTable() {
    for (int three = 0; three < 2; ++three)
      for (int wide = 0; wide < 2; ++wide) fill(three != 0, wide != 0);
  }
  const std::uint8_t* endpoints(bool three_colour, int channel, int value) const {
    return pair_[three_colour][channel == 1][value];
  }

 private:
  void fill(bool three_colour, bool wide) {
    const int channel = wide ? 1 : 0;
    int spread[256];
    bool hit[256] = {};
    for (int q0 = 0; q0 <= CHANNEL_MAX[channel]; ++q0)
      for (int q1 = 0; q1 <= CHANNEL_MAX[channel]; ++q1) {
        const int v = palette_value(2, expand_channel(q0, channel), expand_channel(q1, channel), three_colour);
        if (hit[v] && spread[v] <= std::abs(q0 - q1)) continue;
        hit[v] = true;
        spread[v] = std::abs(q0 - q1);
        pair_[three_colour][wide][v][0] = static_cast<std::uint8_t>(q0);
        pair_[three_colour][wide][v][1] = static_cast<std::uint8_t>(q1);
      }
    // Values that no pair decodes to take the nearest value that one does.
    for (int value = 0; value < 256; ++value) {
      for (int d = 1; !hit[value] && d < 256; ++d) {
        const int near = value - d >= 0 && hit[value - d] ? value - d : value + d < 256 && hit[value + d] ? value + d : -1;
        if (near < 0) continue;
        std::memcpy(pair_[three_colour][wide][value], pair_[three_colour][wide][near], 2);
        break;
      }
    }
  }

  std::uint8_t pair_[2][2][256][2] = {};  // [three_colour][6-bit][value]: {q0, q1}
};

// Where the pixels' extent along the line falls on the palette line, whose
// points run from endpoint 1 (0) to endpoint 0 (1): four-colour entries sit
// at 0, 1/3, 2/3 and 1, three-colour ones at 0, 1/2 and 1.
struct Span {
  float from, to;
};
constexpr Span FOUR_COLOUR_SPANS[] = {{0.0f, 1.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {0.0f, 2.0f / 3.0f}, {1.0f / 3.0f, 1.0f}};
constexpr Span THREE_COLOUR_SPANS[] = {{0.0f, 1.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}};
constexpr int MAX_STARTS = 6;

// A quick fit keeps the first span (the colours' whole extent) and the flat
// start, and refines the better of them this many rounds.
constexpr int QUICK_REFINE_ROUNDS = 2;

ColourCandidate fit_colours(const FitPixels& pixels, const ColourLine& line, bool three_colour,
                            DxtEffort effort = DxtEffort::THOROUGH) {
  static const MiddleEntryTable middle_entries;
  ColourCandidate starts[MAX_STARTS];
  int start_count = 0;
  const bool quick = effort == DxtEffort::QUICK;
  const Span* spans = three_colour ? THREE_COLOUR_SPANS : FOUR_COLOUR_SPANS;
  const int span_count = quick ? 1 : three_colour ? 3 : 4;
  for (int s = 0; s < span_count; ++s) {
    ColourCandidate& start = starts[start_count++];
    start.three_colour = three_colour;
    for (int c = 0; c < 3; ++c) {
      const float low = line.mean[c] + line.t_low * line.axis[c], high = line.mean[c] + line.t_high * line.axis[c];
      const float whole = (high - low) / (spans[s].to - spans[s].from), e1 = low - spans[s].from * whole;
      start.endpoint[0][c] = snap_to_grid(e1 + whole, c);
      start.endpoint[1][c] = snap_to_grid(e1, c);
    }
  }
  if (!quick) {
    ColourCandidate& groups = starts[start_count++];
    groups.three_colour = three_colour;
    for (int c = 0; c < 3; ++c) {
      groups.endpoint[0][c] = snap_to_grid(line.high_mean[c], c);
      groups.endpoint[1][c] = snap_to_grid(line.low_mean[c], c);
    }
  }
  ColourCandidate& flat = starts[start_count++];
  flat.three_colour = three_colour;
  for (int c = 0; c < 3; ++c) {
    const std::uint8_t* pair = middle_entries.endpoints(three_colour, c, static_cast<int>(line.mean[c] + 0.5f));
    flat.endpoint[0][c] = pair[0];
    flat.endpoint[1][c] = pair[1];
  }
  int best = 0;
  for (int s = 0; s < start_count; ++s) {
    assign_indices(pixels, starts[s]);
    refine_once(pixels, starts[s]);
    if (starts[s].error < starts[best].error) best = s;
  }
  const int rounds = quick ? QUICK_REFINE_ROUNDS : MAX_REFINE_ROUNDS;
  for (int round = 1; round < rounds && starts[best].error > 0; ++round)
    if (!refine_once(pixels, starts[best])) break;
  return starts[best];
}

inline std::uint32_t pack_565(const int endpoint[3]) {
  return static_cast<std::uint32_t>(endpoint[0] << 11 | endpoint[1] << 5 | endpoint[2]);
}

// Writes the 8-byte colour block. Four-colour blocks need endpoint 0 above
// endpoint 1 and three-colour blocks the reverse; swapping the endpoints
// keeps the palette when the indices follow. Equal endpoints make one
// colour, index 0.
void pack_colour_block(const ColourCandidate& candidate, const bool transparent[16], std::uint8_t* out) {
  std::uint32_t c0 = pack_565(candidate.endpoint[0]), c1 = pack_565(candidate.endpoint[1]);
  std::uint8_t index[16];
  std::memcpy(index, candidate.index, sizeof index);
  const bool swap = candidate.three_colour ? c0 > c1 : c0 < c1;
  if (swap) {
    std::swap(c0, c1);
    for (std::uint8_t& i : index)
      if (!candidate.three_colour || i < 2) i ^= 1;
  }
  if (c0 == c1)
    for (std::uint8_t& i : index) i = 0;
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(transparent[i] ? 3 : index[i]) << (2 * i);
  const std::uint8_t bytes[8] = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1), std::uint8_t(c1 >> 8),
                                 std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                                 std::uint8_t(bits >> 24)};
  std::memcpy(out, bytes, 8);
}

// ---------------------------------------------------------------------------
// Blocks whose colours a palette holds exactly.
//
// libsquish's fits find such blocks almost always; for the rest the
// palette is searched directly. Colours on one palette lie on its line in
// the order of the entries (endpoint 1, then the entries between, then
// endpoint 0), so each placement of the block's colours, in their order
// along the line, onto entries in that order fixes which entry each colour
// is; every channel then needs a pair of endpoints whose entries decode to
// exactly its values, which the constraints narrow to a few pairs.

// Palette entries in line order, from endpoint 1 to endpoint 0.
constexpr int FOUR_COLOUR_LINE[] = {1, 3, 2, 0};
constexpr int THREE_COLOUR_LINE[] = {1, 2, 0};

// The grid value whose expansion is `value`, or -1.
int grid_value_of(int value, int channel) {
  const int q = channel == 1 ? value >> 2 : value >> 3;
  return expand_channel(q, channel) == value ? q : -1;
}

// A pair of grid values for one channel whose palette decodes entry[i] to
// value[i] for every i < count.
bool solve_channel(int channel, bool three_colour, const int entry[4], const int value[4], int count, int pair[2]) {
  int fixed[2] = {-1, -1};
  for (int i = 0; i < count; ++i) {
    if (entry[i] > 1) continue;
    const int q = grid_value_of(value[i], channel);
    if (q < 0 || (fixed[entry[i]] >= 0 && fixed[entry[i]] != q)) return false;
    fixed[entry[i]] = q;
  }
  auto holds = [&](int q0, int q1) {
    const int e0 = expand_channel(q0, channel), e1 = expand_channel(q1, channel);
    for (int i = 0; i < count; ++i)
      if (palette_value(entry[i], e0, e1, three_colour) != value[i]) return false;
    pair[0] = q0;
    pair[1] = q1;
    return true;
  };
  int middle = 0;  // the first colour between the endpoints, if any
  while (middle < count && entry[middle] <= 1) ++middle;
  const int first_q0 = fixed[0] >= 0 ? fixed[0] : 0, last_q0 = fixed[0] >= 0 ? fixed[0] : CHANNEL_MAX[channel];
  for (int q0 = first_q0; q0 <= last_q0; ++q0) {
    if (fixed[1] >= 0 || middle == count) {
      if (holds(q0, fixed[1] >= 0 ? fixed[1] : q0)) return true;
      continue;
    }
    // The first colour between the endpoints leaves endpoint 1 within a
    // few values.
    const int e0 = expand_channel(q0, channel), v = value[middle];
    int low, high;
    if (three_colour) {
      low = 2 * v - e0, high = low + 1;  // (e0 + e1) / 2 == v
    } else if (entry[middle] == 2) {
      low = 3 * v - 2 * e0, high = low + 2;  // (2 e0 + e1) / 3 == v
    } else {
      low = (3 * v - e0 + 1) / 2, high = (3 * v - e0 + 2) / 2;  // (e0 + 2 e1) / 3 == v
    }
    for (int e1 = std::max(low, 0); e1 <= std::min(high, 255); ++e1) {
      const int q1 = grid_value_of(e1, channel);
      if (q1 >= 0 && holds(q0, q1)) return true;
    }
  }
  return false;
}

// Fills `candidate` with a block that decodes every fitted pixel exactly,
// when a palette of the candidate's mode can hold its colours.
bool fit_palette_exactly(const std::uint8_t* rgba, const FitPixels& pixels, ColourCandidate& candidate) {
  const int line_length = candidate.three_colour ? 3 : 4;
  const int* line_entries = candidate.three_colour ? THREE_COLOUR_LINE : FOUR_COLOUR_LINE;
  int colour[4][3], colour_count = 0, colour_of_pixel[16];
  for (int p = 0; p < pixels.count; ++p) {
    const std::uint8_t* pixel = rgba + 4 * pixels.pixel[p];
    int found = 0;
    while (found < colour_count && !(colour[found][0] == pixel[0] && colour[found][1] == pixel[1] &&
                                     colour[found][2] == pixel[2]))
      ++found;
    if (found == colour_count) {
      if (colour_count == line_length) return false;
      for (int c = 0; c < 3; ++c) colour[colour_count][c] = pixel[c];
      ++colour_count;
    }
    colour_of_pixel[p] = found;
  }
  if (colour_count == 0) return false;
  // Order along the line through the two colours farthest apart.
  int far[2] = {0, 0}, widest = -1;
  for (int a = 0; a < colour_count; ++a)
    for (int b = a + 1; b < colour_count; ++b) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += (colour[a][c] - colour[b][c]) * (colour[a][c] - colour[b][c]);
      if (d > widest) widest = d, far[0] = a, far[1] = b;
    }
  int order[4], key[4];
  for (int k = 0; k < colour_count; ++k) {
    order[k] = k;
    key[k] = 0;
    for (int c = 0; c < 3; ++c) key[k] += (colour[k][c] - colour[far[0]][c]) * (colour[far[1]][c] - colour[far[0]][c]);
  }
  for (int k = 1; k < colour_count; ++k)
    for (int m = k; m > 0 && key[order[m - 1]] > key[order[m]]; --m) std::swap(order[m - 1], order[m]);
  // Every increasing choice of line places for the colours, in both
  // directions of the line: a bit set in `places` for each place used.
  for (int places = 1; places < (1 << line_length); ++places) {
    if (std::popcount(static_cast<unsigned>(places)) != colour_count) continue;
    for (int direction = 0; direction < 2; ++direction) {
      int entry_of_colour[4];
      for (int place = 0, k = 0; place < line_length; ++place) {
        if ((places & (1 << place)) == 0) continue;
        const int colour_index = order[direction == 0 ? k : colour_count - 1 - k];
        entry_of_colour[colour_index] = line_entries[place];
        ++k;
      }
      bool solved = true;
      for (int c = 0; c < 3 && solved; ++c) {
        int value[4], pair[2] = {};
        for (int k = 0; k < colour_count; ++k) value[k] = colour[k][c];
        solved = solve_channel(c, candidate.three_colour, entry_of_colour, value, colour_count, pair);
        candidate.endpoint[0][c] = pair[0];
        candidate.endpoint[1][c] = pair[1];
      }
      if (!solved) continue;
      for (int p = 0; p < pixels.count; ++p)
        candidate.index[pixels.pixel[p]] = static_cast<std::uint8_t>(entry_of_colour[colour_of_pixel[p]]);
      candidate.error = 0;
      return true;
    }
  }
  return false;
}

// True when the block decodes every fitted pixel's colour exactly.
bool colours_exact(const std::uint8_t* rgba, const FitPixels& pixels, const std::uint8_t* block,
                   D3DFORMAT block_format) {
  std::uint8_t decoded[64];
  squish::Decompress(decoded, block, squish_flags(block_format));
  for (int p = 0; p < pixels.count; ++p)
    if (std::memcmp(decoded + 4 * pixels.pixel[p], rgba + 4 * pixels.pixel[p], 3) != 0) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Levels.

inline std::uint32_t blocks_across(std::uint32_t side) { return (side + 3) / 4; }

unsigned resolve_thread_count(unsigned thread_count, std::uint32_t width, std::uint32_t height) {
  return thread_count != 0 ? thread_count : dxt_thread_count(width, height);
}

}  // namespace

unsigned dxt_thread_count(std::uint32_t width, std::uint32_t height) {
  std::uint64_t blocks = std::uint64_t{blocks_across(width)} * blocks_across(height);
  std::uint64_t by_work = blocks / MIN_DXT_BLOCKS_PER_THREAD;
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>({by_work, cores, MAX_DXT_THREADS})));
}

void compress_dxt_block(const std::uint8_t* rgba, int mask, D3DFORMAT block_format, std::uint8_t* block,
                        DxtEffort effort) {
  const bool is_dxt1 = block_format == D3DFMT_DXT1;
  bool transparent[16] = {}, fitted[16] = {};
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    transparent[i] = is_dxt1 && rgba[4 * i + 3] < 128;
    fitted[i] = !transparent[i];
  }
  const FitPixels pixels = gather_pixels(rgba, fitted);
  const std::uint32_t colour_offset = is_dxt1 ? 0 : 8;
  const bool any_transparent = pixels.count < std::popcount(static_cast<unsigned>(mask & 0xFFFF));
  if (pixels.distinct <= 4) {
    compress_few_colours(rgba, mask, block_format, block);
    if (pixels.count == 0 || colours_exact(rgba, pixels, block, block_format)) return;
    // DXT1 blocks with transparent pixels have only the three-colour mode.
    for (bool three_colour : {false, true}) {
      if ((three_colour && !is_dxt1) || (!three_colour && any_transparent)) continue;
      ColourCandidate exact;
      exact.three_colour = three_colour;
      if (fit_palette_exactly(rgba, pixels, exact)) {
        pack_colour_block(exact, transparent, block + colour_offset);
        return;
      }
    }
    return;
  }
  if (!is_dxt1) compress_alpha(rgba, mask, block_format, block);
  const ColourLine line = principal_line(pixels, effort == DxtEffort::THOROUGH);
  // DXT1 blocks with transparent pixels have only the three-colour mode;
  // opaque DXT1 blocks take the better mode; DXT3 and DXT5 colour always
  // decodes as four colours.
  ColourCandidate best;
  if (!any_transparent) best = fit_colours(pixels, line, false, effort);
  if (is_dxt1 && best.error > 0) {
    ColourCandidate three = fit_colours(pixels, line, true, effort);
    if (three.error < best.error) best = three;
  }
  pack_colour_block(best, transparent, block + colour_offset);
}

namespace {

// The colour half of a block as hardware decodes it: entries between the
// end points rounded to the nearest level (half up in the three-colour
// mode, where the sum is even or odd).
void decompress_colour_rounded(const std::uint8_t* colour_block, bool is_dxt1, std::uint8_t* rgba) {
  const std::uint32_t c0 = colour_block[0] | colour_block[1] << 8;
  const std::uint32_t c1 = colour_block[2] | colour_block[3] << 8;
  const bool three_colour = is_dxt1 && c0 <= c1;
  int palette[4][4];
  for (int e = 0; e < 2; ++e) {
    const std::uint32_t c = e == 0 ? c0 : c1;
    palette[e][0] = expand_channel(static_cast<int>((c >> 11) & 31), 0);
    palette[e][1] = expand_channel(static_cast<int>((c >> 5) & 63), 1);
    palette[e][2] = expand_channel(static_cast<int>(c & 31), 2);
    palette[e][3] = 255;
  }
  for (int k = 0; k < 3; ++k) {
    const int e0 = palette[0][k], e1 = palette[1][k];
    palette[2][k] = three_colour ? (e0 + e1 + 1) / 2 : (2 * e0 + e1 + 1) / 3;
    palette[3][k] = three_colour ? 0 : (e0 + 2 * e1 + 1) / 3;
  }
  palette[2][3] = 255;
  palette[3][3] = three_colour ? 0 : 255;
  const std::uint32_t indices = static_cast<std::uint32_t>(colour_block[4]) | colour_block[5] << 8 |
                                colour_block[6] << 16 | static_cast<std::uint32_t>(colour_block[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    const int* entry = palette[(indices >> (2 * i)) & 3];
    for (int k = 0; k < 4; ++k) rgba[4 * i + k] = static_cast<std::uint8_t>(entry[k]);
  }
}

// DXT4/DXT5 alpha as hardware decodes it: the interpolated levels rounded
// to the nearest.
void decompress_alpha_rounded(const std::uint8_t* alpha_block, std::uint8_t* rgba) {
  const int a0 = alpha_block[0], a1 = alpha_block[1];
  int levels[8] = {a0, a1};
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) levels[1 + i] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) levels[1 + i] = ((5 - i) * a0 + i * a1 + 2) / 5;
    levels[6] = 0;
    levels[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= std::uint64_t{alpha_block[2 + k]} << (8 * k);
  for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = static_cast<std::uint8_t>(levels[(bits >> (3 * i)) & 7]);
}

}  // namespace

void decompress_dxt_block(const std::uint8_t* block, D3DFORMAT block_format, std::uint8_t* rgba,
                          DxtInterpolation interpolation) {
  if (interpolation == DxtInterpolation::TRUNCATED) {
    squish::Decompress(rgba, block, squish_flags(block_format));
    return;
  }
  const bool is_dxt1 = block_format == D3DFMT_DXT1;
  decompress_colour_rounded(block + (is_dxt1 ? 0 : 8), is_dxt1, rgba);
  if (is_dxt1) return;
  if (squish_flags(block_format) == squish::kDxt5) {
    decompress_alpha_rounded(block, rgba);
  } else {
    // DXT2/DXT3 alpha is four bits a pixel, stored whole: nothing to round.
    for (int i = 0; i < 16; ++i) {
      const int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
      rgba[4 * i + 3] = static_cast<std::uint8_t>(nibble * 17);
    }
  }
}

void compress_dxt_level(const std::uint8_t* pixels, D3DFORMAT pixels_format, std::uint32_t width,
                        std::uint32_t height, D3DFORMAT block_format, std::uint8_t* blocks, unsigned thread_count) {
  const std::uint32_t block_bytes = bytes_per_block(block_format);
  const std::uint32_t row_blocks = blocks_across(width);
  const bool swap_red_blue = pixels_format == D3DFMT_A8R8G8B8;  // blocks take RGBA
  common::for_each_row(blocks_across(height), resolve_thread_count(thread_count, width, height), [&](std::uint32_t row) {
    std::uint8_t rgba[64];
    std::uint8_t* block = blocks + std::size_t{row} * row_blocks * block_bytes;
    const std::uint32_t by = 4 * row;
    for (std::uint32_t bx = 0; bx < width; bx += 4, block += block_bytes) {
      int mask = 0;
      for (std::uint32_t py = 0; py < 4; ++py) {
        for (std::uint32_t px = 0; px < 4; ++px) {
          std::uint32_t x = bx + px, y = by + py;
          std::uint8_t* out = rgba + 4 * (4 * py + px);
          if (x >= width || y >= height) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
          }
          const std::uint8_t* in = pixels + (std::size_t{y} * width + x) * 4;
          out[0] = in[swap_red_blue ? 2 : 0];
          out[1] = in[1];
          out[2] = in[swap_red_blue ? 0 : 2];
          out[3] = in[3];
          mask |= 1 << (4 * py + px);
        }
      }
      compress_dxt_block(rgba, mask, block_format, block);
    }
  });
}

void decompress_dxt_level(D3DFORMAT block_format, const std::uint8_t* blocks, std::uint32_t width,
                          std::uint32_t height, D3DFORMAT pixels_format, std::uint8_t* pixels,
                          unsigned thread_count, DxtInterpolation interpolation) {
  const std::uint32_t block_bytes = bytes_per_block(block_format);
  const std::uint32_t row_blocks = blocks_across(width);
  const bool swap_red_blue = pixels_format == D3DFMT_A8R8G8B8;
  common::for_each_row(blocks_across(height), resolve_thread_count(thread_count, width, height), [&](std::uint32_t row) {
    std::uint8_t rgba[64];
    const std::uint8_t* block = blocks + std::size_t{row} * row_blocks * block_bytes;
    const std::uint32_t by = 4 * row;
    for (std::uint32_t bx = 0; bx < width; bx += 4, block += block_bytes) {
      decompress_dxt_block(block, block_format, rgba, interpolation);
      for (std::uint32_t py = 0; py < 4 && by + py < height; ++py) {
        for (std::uint32_t px = 0; px < 4 && bx + px < width; ++px) {
          const std::uint8_t* in = rgba + 4 * (4 * py + px);
          std::uint8_t* out = pixels + (std::size_t{by + py} * width + bx + px) * 4;
          out[0] = in[swap_red_blue ? 2 : 0];
          out[1] = in[1];
          out[2] = in[swap_red_blue ? 0 : 2];
          out[3] = in[3];
        }
      }
    }
  });
}

}  // namespace imagecodec
