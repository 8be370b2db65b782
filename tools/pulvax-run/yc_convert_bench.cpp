// Google Benchmark of the sample conversion: each row loop at every level
// this processor runs (one 1920-sample row, data in cache), and whole 1080p
// 4:2:0 frames both ways with the tool's own level. Run by hand:
//
//   build/native/tools/pulvax-run/pulvax_yc_convert_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "tools/pulvax-run/yc_convert.h"
#include "tools/pulvax-run/yc_kernels.h"

namespace {

// One HD row: the sample and pixel count of every row benchmark.
const int row = 1920;

// A linear congruential generator with a fixed seed of 1 and 32-bit wraparound, so every run gets
// the same bytes, each the state's top 8 bits.
std::vector<uint8_t> noise(size_t n) {
    std::vector<uint8_t> v(n);
    unsigned s = 1;
    for (uint8_t& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

// The values index names[] in register_all, so the two orders must match.
enum which { to8, to16, from8, from16, split, join, means };

void bench_row(benchmark::State& state, int level, which w) {
    yc_kernels k;
    if (!yc_kernels_of(level, k)) {
        state.SkipWithError("level does not run here");
        return;
    }
    // The word kernels are timed at 10 bits, the byte kernels at 8.
    const sample_scale s = luma_scale(w == to16 || w == from16 ? 10 : 8, false);
    const yc_coeffs c = yc_coeffs_for(s.offset, s.span, s.max);
    // 2 * row bytes, so the 16-bit kernels find row little-endian words.
    std::vector<uint8_t> bytes = noise(2 * row);
    std::vector<int16_t> a(row), b(row), d(row);
    std::vector<PIXEL_YC> px(row);
    // Each byte b gives 16b - 256, from -256 (b = 0) to 3824 (b = 255): inside int16, with some
    // values below 0 that the back conversions clamp.
    for (int i = 0; i < row; i++) a[i] = static_cast<int16_t>(bytes[i] * 16 - 256);
    for (auto _ : state) {
        switch (w) {
            case to8: k.to_yc8(bytes.data(), a.data(), row, c); break;
            case to16: k.to_yc16(bytes.data(), a.data(), row, c); break;
            case from8: k.from_yc8(a.data(), bytes.data(), row, c); break;
            case from16: k.from_yc16(a.data(), bytes.data(), row, c); break;
            case split: k.split(px.data(), a.data(), b.data(), d.data(), row); break;
            // With sx 1, only the first row / 2 samples of b and d are read, as in a 4:2:0 row.
            case join: k.join(a.data(), b.data(), d.data(), px.data(), row, 1); break;
            // row / 2 blocks of 2 x 2 read all row samples of a and of b.
            case means: k.mean_pairs(a.data(), b.data(), d.data(), row / 2); break;
        }
        // Makes the stores count as used, so the compiler cannot drop the loop.
        benchmark::ClobberMemory();
    }
    // Items are row samples or pixels per iteration, including mean_pairs, which reads row samples
    // and writes row / 2.
    state.SetItemsProcessed(state.iterations() * row);
}

y4m_format frame_1080p() {
    y4m_format f;
    f.chroma = chroma_420;
    f.w = 1920;
    f.h = 1080;
    return f;
}

void bench_to_editor(benchmark::State& state) {
    const y4m_format f = frame_1080p();
    std::vector<uint8_t> planes = noise(frame_bytes(f));
    std::vector<PIXEL_YC> yc(static_cast<size_t>(f.w) * f.h);
    for (auto _ : state) {
        planes_to_yc(f, packed_rows(f, planes.data()), yc.data(), f.w);
        benchmark::ClobberMemory();
    }
}

// The range argument picks the depth. The frame is converted to the editor's samples once before
// timing, so only yc_to_planes is measured.
void bench_back(benchmark::State& state) {
    y4m_format f = frame_1080p();
    f.depth = static_cast<int>(state.range(0));
    std::vector<uint8_t> planes = noise(frame_bytes(f));
    std::vector<uint8_t> out(planes.size());
    std::vector<PIXEL_YC> yc(static_cast<size_t>(f.w) * f.h);
    planes_to_yc(f, packed_rows(f, planes.data()), yc.data(), f.w);
    for (auto _ : state) {
        yc_to_planes(f, yc.data(), f.w, packed_rows(f, out.data()));
        benchmark::ClobberMemory();
    }
}

// Registers seven row benchmarks for each level that runs here, named like "to_yc8/avx2", and the
// two frame benchmarks.
int register_all() {
    const char* names[] = {"to_yc8", "to_yc16", "from_yc8", "from_yc16", "split", "join_420", "mean_pairs_2x2"};
    for (int level = 0; level < yc_level_count(); level++) {
        if (!yc_level_runs(level)) continue;
        for (int w = to8; w <= means; w++) {
            benchmark::RegisterBenchmark((std::string(names[w]) + "/" + yc_level_name(level)).c_str(),
                                         bench_row, level, static_cast<which>(w));
        }
    }
    benchmark::RegisterBenchmark("frame_1080p_420_to_editor", bench_to_editor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("frame_1080p_420_back", bench_back)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);
    return 0;
}

// Runs register_all during static initialization, before main starts the benchmarks.
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
