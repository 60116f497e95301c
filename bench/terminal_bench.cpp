// Benchmarks of the terminal front end: a full repaint of the 80 x 25 screen,
// the frame after one changed cell, an unchanged frame, and decoding a burst
// of typed keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal_render.h"
#include "platform/video.h"

namespace {

// A screen that looks like a worksheet: every cell in use, colours changing.
void fillScreen() {
  // The screen in gVideo is shared and BM_OneCellChanged leaves its own letter in it, so each
  // benchmark fills it again first.
  platform::videoInit();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      auto ch = static_cast<std::uint8_t>(r == 4 ? 196 : 'A' + (r * c) % 26);
      // Columns 1 to 4 keep 0x70; beyond them the attribute changes in runs of up to nine columns,
      // shifted by row: in row 1, column 17 gives (1 + 1) % 3 = 2 and 0x07, column 18 gives (1 +
      // 2) % 3 = 0 and 0x1F.
      auto attribute = static_cast<std::uint8_t>(c < 5 ? 0x70 : ((r + c / 9) % 3 == 0 ? 0x1F : 0x07));
      platform::videoPut(r, c, ch, attribute);
    }
  }
}

void renderer(platform::Renderer* r) {
  std::string why;
  platform::rendererInit(*r, "xterm-256color", &why);
  platform::rendererResize(*r, 25, 80);
}

void BM_FullRepaint(benchmark::State& state) {
  fillScreen();
  platform::Renderer r;
  renderer(&r);
  std::string out;
  for (auto _ : state) {
    // Without this, passes after the first would measure an unchanged frame.
    platform::rendererInvalidate(r);
    out.clear();
    platform::renderFrame(r, platform::gVideo, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The last frame's size stands for every pass, as the screen stays the same throughout.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_FullRepaint);

void BM_OneCellChanged(benchmark::State& state) {
  fillScreen();
  platform::Renderer r;
  renderer(&r);
  std::string out;
  // The first full frame is drawn untimed, so the loop meets only the changed cell.
  platform::renderFrame(r, platform::gVideo, out);
  std::uint8_t ch = 'a';
  for (auto _ : state) {
    // The cell starts as 'M' in 0x07, so the first pass changes letter and attribute, later ones
    // the letter alone.
    platform::videoPut(12, 40, ch, 0x70);
    ch = ch == 'z' ? 'a' : static_cast<std::uint8_t>(ch + 1);
    out.clear();
    platform::renderFrame(r, platform::gVideo, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_OneCellChanged);

void BM_UnchangedFrame(benchmark::State& state) {
  fillScreen();
  platform::Renderer r;
  renderer(&r);
  std::string out;
  platform::renderFrame(r, platform::gVideo, out);
  for (auto _ : state) {
    out.clear();
    platform::renderFrame(r, platform::gVideo, out);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_UnchangedFrame);

void BM_DecodeTypedKeys(benchmark::State& state) {
  platform::KeyDecoder decoder;
  platform::keyDecoderInit(decoder, "xterm");
  std::string burst;
  // Each repeat is 18 bytes, 1,152 in all, and ends on a complete key, so no partial sequence
  // carries into the next pass.
  for (int i = 0; i < 64; ++i) burst += "abc\033[A\033OP\033[1;5D\xc3\xa9\r";
  std::vector<std::uint16_t> keys;
  for (auto _ : state) {
    keys.clear();
    platform::keyDecoderFeed(decoder, reinterpret_cast<const std::uint8_t*>(burst.data()),
                             static_cast<int>(burst.size()), keys);
    benchmark::DoNotOptimize(keys.data());
  }
  // Items are decoded keys, not bytes; clearing the vector each pass keeps its size to one burst.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_DecodeTypedKeys);

}  // namespace
