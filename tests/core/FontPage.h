#pragma once
// Pages made and turned by ImageMagick for the skew tests and benchmarks: lines of words set in a font of
// this machine, and a page turned on white and thresholded back to black and white.

#include <random>
#include <string>
#include <vector>

#include "tests/core/ExternalTool.h"

namespace lumi::test {

// Writes to File (a PBM) a 300 dpi page of Width x Height pixels with Lines lines of made-up words in
// Font (an ImageMagick font name such as "DejaVu-Serif") at Points, one line every Pitch rows, inside
// margins of 200 pixels, the words ending where a line of that many letters would. False when convert
// could not run.
inline bool MakeFontPage(const std::string& file, const std::string& font, int points, int pitch, int lines,
                         int letters, unsigned seed, int width = 2480, int height = 3508) {
    static const char* const kSyllables[] = {"ka", "ri", "to", "men", "sa", "lo", "qu", "de", "ver", "tis",
                                             "an", "um", "pro", "ex", "li", "bra", "tion", "ne", "go", "far"};
    std::mt19937 rng(seed);
    std::vector<std::string> args{"convert", "-density", "300", "-font", font, "-pointsize", std::to_string(points),
                                  "-background", "white", "-gravity", "northwest"};
    for (int n = 0; n < lines; ++n) {
        std::string line;
        const int length = n % 9 == 8 ? letters / 3 : letters;  // the last line of a paragraph is short
        while (static_cast<int>(line.size()) < length) {
            if (!line.empty()) line += ' ';
            for (unsigned k = rng() % 4 + 1; k > 0; --k) line += kSyllables[rng() % std::size(kSyllables)];
        }
        args.push_back("label:" + line);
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
