// The tone preset chains (Retro, Cross process, Tone preset 1 to 6) and the small colour steps
// they are made of. Every step reads a pixel before it writes the same position and keeps its
// alpha, so a chain runs its first step from the source into the destination and the others in
// place on the destination. Plain functions of their arguments: safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImageEffect {

// Channels of GammaCurve, InputLevels and OutputLevels.
enum ToneChannels { kAllChannels = 0, kRedChannel = 1, kGreenChannel = 2, kBlueChannel = 3 };

void GammaCurve(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                double gamma);
void InputLevels(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                 int low, int high);
void OutputLevels(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int channels,
                  int low, int high);
void YccBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p);
void ContrastStretch(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p);
void Saturate(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p);
void YccTint(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p);
// kKernelDone, or kKernelRefused for a null pointer.
int ScaleBrightness(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int p);
void ColourBalance(const uint32_t* src, uint32_t* dst, size_t width, size_t height, int a, int b,
                   int c);
void CrossCurves(const uint32_t* src, uint32_t* dst, size_t width, size_t height);

// The curves of CrossCurves: red lifted, blue lowered.
uint8_t LiftCurve(uint8_t v);
uint8_t LowerCurve(uint8_t v);

void Retro(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
void CrossProcess(const uint32_t* src, uint32_t* dst, size_t width, size_t height);
// Tone preset 1 to 6 by number; other numbers do nothing.
void TonePreset(int preset, const uint32_t* src, uint32_t* dst, size_t width, size_t height);

}  // namespace ImageEffect
