#pragma once
// Sine and cosine computed by this program itself, with additions and
// multiplications in double precision only, so that every platform and
// every compiler gets the same bits: the glTF files that the Linux and the
// Windows programs write are the same, byte for byte. The C library's
// routines differ between platforms in their last bit.
//
// Accuracy: within two units in the last place of the true value for
// |x| up to about 10^5; beyond that the argument reduction loses bits, as
// it must without a multi-word pi, and the result is still the same
// everywhere. Not a number and infinities give not a number.
//
// The file that defines these is compiled without floating-point
// contraction (no fused multiply-add), which would change the last bits.

namespace gltfwriter {

double reproducible_sin(double x);
double reproducible_cos(double x);

}  // namespace gltfwriter
