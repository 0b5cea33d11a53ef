#pragma once
// Pages made and turned by ImageMagick for the skew tests and benchmarks: lines of prose set in a font of
// this machine, and a page turned on white and thresholded back to black and white.

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/ExternalTool.h"

namespace lumi::test {

// English prose from the licence texts every Debian system carries, with runs of white space made single
// spaces; made-up words where the file cannot be read.
inline std::string ProseText() {
    std::ifstream in("/usr/share/common-licenses/GPL-3");
    std::string text, word;
    while (in >> word) text += (text.empty() ? "" : " ") + word;
    if (!text.empty()) return text;
    static const char* const kSyllables[] = {"ka", "ri", "to", "men", "sa", "lo", "qu", "de", "ver", "tis",
                                             "an", "um", "pro", "ex", "li", "bra", "tion", "ne", "go", "far"};
    std::mt19937 rng(5);
    for (int n = 0; n < 2000; ++n) {
        if (n > 0) text += ' ';
        for (unsigned k = rng() % 4 + 1; k > 0; --k) text += kSyllables[rng() % std::size(kSyllables)];
    }
    return text;
}

// Writes to File (a PBM) a 300 dpi page of Width x Height pixels with Lines lines of prose set in Font
// (an ImageMagick font name such as "DejaVu-Serif") at Points, one line every Pitch rows, inside margins
// of 200 pixels, each line broken at a space before Letters characters and every ninth line short as
// the last of a paragraph. The prose starts at word Skip. False when convert could not run.
inline bool MakeFontPage(const std::string& file, const std::string& font, int points, int pitch, int lines,
                         int letters, int skip, int width = 2480, int height = 3508) {
    std::istringstream words(ProseText());
    std::string word;
    for (int n = 0; n < skip && words >> word; ++n) {
    }
    std::vector<std::string> args{"convert", "-density", "300", "-font", font, "-pointsize", std::to_string(points),
                                  "-background", "white", "-gravity", "northwest"};
    for (int n = 0; n < lines; ++n) {
        std::string line;
        const int length = n % 9 == 8 ? letters / 3 : letters;
        while (words >> word) {
            line += (line.empty() ? "" : " ") + word;
            if (static_cast<int>(line.size()) + 10 > length) break;
        }
        // Plain text for ImageMagick: no escapes, no leading '@' (which names a file there).
        std::string label;
        for (char ch : line) label += ch == '%' || ch == '\\' ? ' ' : ch;
        if (!label.empty() && label[0] == '@') label[0] = ' ';
        args.push_back("label:" + label);
    }
    const std::vector<std::string> tail{"-extent", std::to_string(width - 400) + "x" + std::to_string(pitch),
                                        "-append", "-bordercolor", "white", "-border", "200x200",
                                        "-extent", std::to_string(width) + "x" + std::to_string(height),
                                        "-threshold", "50%", "-type", "bilevel", file};
    args.insert(args.end(), tail.begin(), tail.end());
    return RunTool(args).has_value();
}

// Writes to Out the picture In turned by Angle degrees (clockwise for a positive angle) on white, the page
// enlarged to hold it, in black and white. False when convert could not run.
inline bool TurnWithImageMagick(const std::string& in, double angle, const std::string& out) {
    return RunTool({"convert", in, "-background", "white", "-rotate", std::to_string(angle), "+repage", "-threshold",
                    "50%", "-type", "bilevel", out})
        .has_value();
}

}  // namespace lumi::test
