// The input's display rotation, against what ffmpeg itself shows: a white
// corner mark on a stored picture, tagged with each turn, lands where
// ffmpeg's own upright decode puts it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/pulvax-run/media_file.h"

namespace {

std::string temp_dir() {
    const char* t = getenv("TMPDIR");
    std::string pattern = std::string(t && *t ? t : "/tmp") + "/pulvax-rotation-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

bool run(const std::string& command) { return system((command + " > /dev/null 2>&1").c_str()) == 0; }

// The clockwise turn ffmpeg shows the file with: where the stored picture's
// top-left mark lands in its upright (64x48 or 48x64) first frame; -1 if in
// no corner.
int turn_ffmpeg_shows(const std::string& file, const std::string& dir) {
    const std::string raw = dir + "/shown.gray";
    const std::string info = dir + "/shown.txt";
    if (!run("{ ffmpeg -nostdin -y -i " + file + " -frames:v 1 -vf showinfo -f rawvideo -pix_fmt gray " + raw +
             " 2> " + info + "; }")) {
        return -1;
    }
    // The upright width, from showinfo's " s:WxH".
    int w = 0;
    if (FILE* f = fopen(info.c_str(), "r")) {
        char line[2048];
        while (fgets(line, sizeof line, f)) {
            const char* at = strstr(line, " s:");
            if (at) w = atoi(at + 3);
        }
        fclose(f);
    }
    if (w != 64 && w != 48) return -1;
    const size_t h = 64 * 48 / w;
    std::vector<unsigned char> px(64 * 48);
    FILE* f = fopen(raw.c_str(), "rb");
    if (!f) return -1;
    const size_t got = fread(px.data(), 1, px.size(), f);
    fclose(f);
    if (got != px.size()) return -1;
    auto white = [&](size_t x, size_t y) { return px[y * w + x] > 128; };
    if (white(1, 1)) return 0;
    if (white(w - 2, 1)) return 90;
    if (white(w - 2, h - 2)) return 180;
    if (white(1, h - 2)) return 270;
    return -1;
}

TEST(media_input, display_rotation_is_the_turn_ffmpeg_shows) {
    if (!run("ffmpeg -version")) GTEST_SKIP() << "no ffmpeg program to make the files";
    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string mark = dir + "/mark.mp4";
    ASSERT_TRUE(run("ffmpeg -v error -nostdin -y -f lavfi -i 'color=black:size=64x48:rate=30,"
                    "drawbox=x=0:y=0:w=8:h=8:color=white:t=fill' -t 0.2 -c:v libx264 -pix_fmt yuv420p " + mark));
    const struct {
        const char* tag;  // the rotate tag ffmpeg's mp4 muxer turns into a display matrix
        int shown;        // the turn ffmpeg shows; -1: measure it
    } cases[] = {{nullptr, 0}, {"0", 0}, {"90", -1}, {"180", 180}, {"270", -1}, {"-90", -1}, {"450", -1}};
    bool seen[4] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "no tag");
        std::string file = mark;
        if (c.tag) {
            file = dir + "/turned" + c.tag + ".mp4";
            ASSERT_TRUE(run("ffmpeg -v error -nostdin -y -i " + mark + " -c copy -metadata:s:v:0 rotate=" + c.tag + " " + file));
        }
        const int shown = turn_ffmpeg_shows(file, dir);
        ASSERT_GE(shown, 0) << "ffmpeg's upright decode of " << file << " shows no mark in a corner";
        if (c.shown >= 0) {
            EXPECT_EQ(shown, c.shown);
        }
        seen[shown / 90] = true;
        y4m_format f;
        long long frames = 0;
        media_open_failure failure;
        std::string error;
        media_input* in = media_open_input(file, f, frames, failure, error);
        ASSERT_NE(in, nullptr) << error;
        EXPECT_EQ(media_display_rotation(in), shown);
        media_close_input(in);
    }
    // A turn that is no quarter turn (ffmpeg turns the picture by it, corners
    // cut) is none to the tool.
    const std::string odd = dir + "/turned45.mp4";
    ASSERT_TRUE(run("ffmpeg -v error -nostdin -y -i " + mark + " -c copy -metadata:s:v:0 rotate=45 " + odd));
    y4m_format f;
    long long frames = 0;
    media_open_failure failure;
    std::string error;
    media_input* in = media_open_input(odd, f, frames, failure, error);
    ASSERT_NE(in, nullptr) << error;
    EXPECT_EQ(media_display_rotation(in), 0);
    media_close_input(in);
    EXPECT_TRUE(seen[1] && seen[3]) << "the tags gave no quarter turn both ways";
    run("rm -rf " + dir);
}

}  // namespace
