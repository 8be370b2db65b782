// Every level of the conversion loops against the exact integer conversion
// (sample_to_yc, yc_to_sample: round_div on long long), bit for bit, over
// every value a sample's bytes can hold and every editor sample, at every
// depth and in both ranges; and at every short length, so that the vector
// loops' last samples and their bounds are covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/pulvax-run/yc_convert.h"
#include "tools/pulvax-run/yc_kernels.h"

namespace {

// One kind of plane the kernels convert: its bit depth, its range, and whether it holds chroma,
// which selects the scale.
struct plane_kind {
    int depth;
    bool full_range;
    bool chroma;
};

// Every depth from 8 to 16 in both ranges, for luma and chroma: 9*2*2 = 36 kinds.
std::vector<plane_kind> every_kind() {
    std::vector<plane_kind> kinds;
    for (int depth = 8; depth <= 16; depth++) {
        for (int full = 0; full < 2; full++) {
            for (int chroma = 0; chroma < 2; chroma++) kinds.push_back({depth, full != 0, chroma != 0});
        }
    }
    return kinds;
}

sample_scale scale_of(const plane_kind& p) {
    return p.chroma ? chroma_scale(p.depth, p.full_range) : luma_scale(p.depth, p.full_range);
}

// The kernel coefficients are built from the same offset, span and max as the exact sample_scale,
// so both sides compute the same mapping.
yc_coeffs coeffs_of(const sample_scale& s) { return yc_coeffs_for(s.offset, s.span, s.max); }

std::string kind_text(int level, const plane_kind& p) {
    return std::string(yc_level_name(level)) + ", " + std::to_string(p.depth) + " bits" +
           (p.full_range ? ", full range" : "") + (p.chroma ? ", chroma" : ", luma");
}

// The parameter is a level index. SetUp fills k with that level's kernels and skips the test when
// yc_kernels_of reports that the level cannot run here.
class yc_kernel_level : public testing::TestWithParam<int> {
protected:
    yc_kernels k = {};
    void SetUp() override {
        if (!yc_kernels_of(GetParam(), k)) GTEST_SKIP() << yc_level_name(GetParam()) << " does not run here";
    }
};

// At 8 bits, every byte 0..255 goes through to_yc8. At deeper depths, every 16-bit word, stored
// low byte first, goes through to_yc16, including words above the depth, whose exact result
// sample_to_yc also defines.
TEST_P(yc_kernel_level, every_sample_value_to_the_editor) {
    for (const plane_kind& p : every_kind()) {
        const sample_scale s = scale_of(p);
        const yc_coeffs c = coeffs_of(s);
        // Bytes at 8 bits; at deeper ones every word, beyond the depth too.
        const int count = p.depth == 8 ? 256 : 65536;
        std::vector<uint8_t> src(static_cast<size_t>(count) * (p.depth == 8 ? 1 : 2));
        for (int v = 0; v < count; v++) {
            if (p.depth == 8) {
                src[v] = static_cast<uint8_t>(v);
            } else {
                src[2 * v] = static_cast<uint8_t>(v & 0xFF);
                src[2 * v + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
        std::vector<int16_t> got(count);
        (p.depth == 8 ? k.to_yc8 : k.to_yc16)(src.data(), got.data(), count, c);
        int bad = 0, first = -1;
        for (int v = 0; v < count; v++) {
            // bad++ == 0 holds only on the first mismatch, so first keeps the earliest failing
            // sample while bad counts them all.
            if (got[v] != sample_to_yc(s, v) && bad++ == 0) first = v;
        }
        EXPECT_EQ(bad, 0) << kind_text(GetParam(), p) << ": first at sample " << first;
    }
}

// Every int16 editor sample from -32768 to 32767 goes back to 1- or 2-byte samples for each kind.
// Each result is compared with yc_to_sample after reassembling its word low byte first.
TEST_P(yc_kernel_level, every_editor_sample_back) {
    std::vector<int16_t> src(65536);
    for (int i = 0; i < 65536; i++) src[i] = static_cast<int16_t>(i - 32768);
    for (const plane_kind& p : every_kind()) {
        const sample_scale s = scale_of(p);
        const yc_coeffs c = coeffs_of(s);
        const int bytes = p.depth == 8 ? 1 : 2;
        std::vector<uint8_t> got(65536 * bytes);
        (bytes == 1 ? k.from_yc8 : k.from_yc16)(src.data(), got.data(), 65536, c);
        int bad = 0, first = 0;
        for (int i = 0; i < 65536; i++) {
            const int v = bytes == 1 ? got[i] : got[2 * i] | got[2 * i + 1] << 8;
            if (v != yc_to_sample(s, src[i]) && bad++ == 0) first = src[i];
        }
        EXPECT_EQ(bad, 0) << kind_text(GetParam(), p) << ": first at editor sample " << first;
    }
}

// Lengths 0 to 40 from an unaligned start: each sample right, and the
// guards around the row untouched.
TEST_P(yc_kernel_level, short_rows_stay_in_their_bounds) {
    const plane_kind kinds[] = {{8, false, false}, {10, false, true}, {16, true, false}};
    // 24 slots on each side of the row, preset to 0x5A5A in yc and 0xA5 in back, must survive
    // every call.
    const int guard = 24;
    for (const plane_kind& p : kinds) {
        const sample_scale s = scale_of(p);
        const yc_coeffs c = coeffs_of(s);
        const int bytes = p.depth == 8 ? 1 : 2;
        for (int n = 0; n <= 40; n++) {
            std::vector<uint8_t> src(static_cast<size_t>(n + 1) * bytes);
            for (size_t i = 0; i < src.size(); i++) src[i] = static_cast<uint8_t>(i * 37 + 11);
            // The row starts one sample into src, which for 8-bit samples is an odd address, so
            // the kernels must read unaligned input.
            const uint8_t* row = src.data() + bytes;  // odd address for bytes
            std::vector<int16_t> yc(n + 2 * guard, 0x5A5A);
            (bytes == 1 ? k.to_yc8 : k.to_yc16)(row, yc.data() + guard, n, c);
            std::vector<uint8_t> back(static_cast<size_t>(n + 2 * guard) * bytes, 0xA5);
            (bytes == 1 ? k.from_yc8 : k.from_yc16)(yc.data() + guard, back.data() + guard * bytes, n, c);
            // Inside the row, each value must equal the exact conversion of its input; outside it,
            // the sentinels must be unchanged. ASSERT ends the test at the first failure.
            for (int i = 0; i < n + 2 * guard; i++) {
                const bool inside = i >= guard && i < guard + n;
                const int j = i - guard;
                if (inside) {
                    const int v = bytes == 1 ? row[j] : row[2 * j] | row[2 * j + 1] << 8;
                    ASSERT_EQ(yc[i], sample_to_yc(s, v)) << kind_text(GetParam(), p) << ", n " << n << ", " << j;
                    const int b = bytes == 1 ? back[i] : back[2 * i] | back[2 * i + 1] << 8;
                    ASSERT_EQ(b, yc_to_sample(s, yc[i])) << kind_text(GetParam(), p) << ", n " << n;
                } else {
                    ASSERT_EQ(yc[i], 0x5A5A) << kind_text(GetParam(), p) << ", n " << n << ", at " << j;
                    for (int b = 0; b < bytes; b++) ASSERT_EQ(back[i * bytes + b], 0xA5) << "n " << n << " at " << j;
                }
            }
        }
    }
}

// The moves between the editor's pixels and rows of samples, and the pair
// means, against plain loops written here, at lengths 0 to 40.
TEST_P(yc_kernel_level, pixels_split_join_and_pair_means) {
    const int most = 40;
    // a holds the Y row in its first 40 entries and the Cr row after them; b holds Cb. m receives
    // one mean per pair.
    std::vector<int16_t> a(2 * most), b(2 * most), m(most);
    for (int i = 0; i < 2 * most; i++) {
        a[i] = static_cast<int16_t>(i % 3 == 0 ? -32768 + i : 32767 - 977 * i);
        b[i] = static_cast<int16_t>(i * 1601 - 20000);
    }
    for (int n = 0; n <= most; n++) {
        std::vector<PIXEL_YC> px(n + 1, PIXEL_YC{0x1111, 0x2222, 0x3333});
        for (int sx = 0; sx < 2; sx++) {
            // join builds pixels from a Y row and from Cb and Cr rows, each chroma sample serving
            // 1 << sx pixels. The preset px[n] shows whether anything was written past n.
            k.join(a.data(), b.data(), &a[most], px.data(), n, sx);
            for (int i = 0; i < n; i++) {
                ASSERT_EQ(px[i].y, a[i]) << "n " << n;
                ASSERT_EQ(px[i].cb, b[i >> sx]) << "n " << n << " sx " << sx;
                ASSERT_EQ(px[i].cr, a[most + (i >> sx)]) << "n " << n << " sx " << sx;
            }
            ASSERT_EQ(px[n].y, 0x1111) << "n " << n;
        }
        std::vector<int16_t> y(n + 1, 7), cb(n + 1, 7), cr(n + 1, 7);
        // split runs on the pixels left by the sx = 1 join, so neighbouring pairs share chroma and
        // come back as b[i >> 1] and a[most + (i >> 1)]. y[n] and cr[n] guard the end.
        k.split(px.data(), y.data(), cb.data(), cr.data(), n);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(y[i], a[i]);
            ASSERT_EQ(cb[i], b[i >> 1]);
            ASSERT_EQ(cr[i], a[most + (i >> 1)]);
        }
        ASSERT_EQ(y[n], 7);
        ASSERT_EQ(cr[n], 7);
        for (int rows = 1; rows <= 2; rows++) {
            std::fill(m.begin(), m.end(), 7);
            // mean_pairs averages each pair of a's samples into one output, adding the pair below
            // it in b when b is given.
            k.mean_pairs(a.data(), rows == 2 ? b.data() : nullptr, m.data(), n);
            for (int i = 0; i < n; i++) {
                long long sum = a[2 * i] + a[2 * i + 1] + (rows == 2 ? b[2 * i] + b[2 * i + 1] : 0);
                const long long cnt = 2 * rows;
                // Halves round up through floor division: want = floor((2*sum + cnt) / (2*cnt)).
                // For sum -5 over cnt 2 that is floor(-8/4) = -2; for sum 5 it is 12/4 = 3.
                const long long want = (sum * 2 + cnt) >= 0 ? (sum * 2 + cnt) / (2 * cnt)
                                                            : -((-(sum * 2 + cnt) + 2 * cnt - 1) / (2 * cnt));
                ASSERT_EQ(m[i], want) << "n " << n << " rows " << rows << " at " << i;
            }
            // At n = 40 the outputs fill all of m, so the guard is checked only for shorter n.
            if (n < most) {
                ASSERT_EQ(m[n], 7);
            }
        }
    }
}

// One instance per level from 0 to yc_level_count() - 1, each named by yc_level_name.
INSTANTIATE_TEST_SUITE_P(levels, yc_kernel_level, testing::Range(0, yc_level_count()),
                         [](const testing::TestParamInfo<int>& info) { return std::string(yc_level_name(info.param)); });

}  // namespace
