#pragma once
// Korean prose for the skew tests and benchmarks: pages and lines of Hangul set by ImageMagick in the
// Nanum faces, the script of our users' own pages.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ExternalTool.h"

namespace lumi::test {

// The folder of the Nanum faces (fonts-nanum).
inline std::string NanumFont(const std::string& face) { return "/usr/share/fonts/truetype/nanum/" + face + ".ttf"; }

inline bool HasNanumFont(const std::string& face) { return std::filesystem::exists(NanumFont(face)); }

// An essay on old paper and its scanning, of about 1500 syllables.
inline std::vector<std::string> KoreanWords() {
    static const char* const kProse =
        "오래된 책을 펼치면 종이 냄새와 함께 지나간 시간이 조용히 떠오른다. 누렇게 바랜 쪽마다 누군가 연필로 "
        "밑줄을 긋고 여백에 짧은 생각을 적어 두었다. 우리는 그런 흔적을 지우지 않고 그대로 옮겨 담기 위해 한 "
        "장씩 스캐너에 올려 놓는다. 그러나 사람의 손으로 놓은 종이는 언제나 조금씩 비뚤어지기 마련이어서, 화면에 "
        "나타난 글줄은 오른쪽으로 갈수록 내려가거나 올라간다. 기울어진 쪽은 읽기에도 불편하고 인쇄하거나 다시 묶을 "
        "때에도 보기가 좋지 않다. 그래서 문서를 다루는 프로그램은 글줄이 얼마나 기울었는지 재어 보고 그만큼 쪽을 "
        "되돌려 바로 세운다. 이 일은 생각보다 어렵다. 글자마다 모양이 다르고 줄 사이의 간격도 책마다 다르며, "
        "사진이나 그림이 섞인 쪽도 적지 않기 때문이다. 한글은 네모난 틀 안에 자음과 모음을 모아 쓰는 글자라서 "
        "가로획이 많고, 받침이 있는 글자와 없는 글자의 높이가 조금씩 다르다. 명조체처럼 가로획이 가늘고 세로획이 "
        "굵은 글꼴에서는 줄의 윗선과 아랫선이 뚜렷하지 않아 기울기를 재기가 더 까다롭다. 옛날 신문이나 교과서, "
        "시집과 악보, 공문서와 편지까지 우리가 다루는 종이는 참으로 다양하다. 어떤 쪽에는 글이 빽빽하게 들어차 "
        "있고 어떤 쪽에는 몇 줄의 시구만 남아 있다. 도서관의 서고에는 아직 아무도 펼쳐 보지 않은 상자가 "
        "가득하고, 그 안에는 손으로 쓴 일기와 낡은 사진, 누군가의 가계부와 학교 성적표가 함께 들어 있다. "
        "이것들을 모두 깨끗한 그림 파일로 남겨 두면 먼 훗날의 사람들도 우리가 살았던 모습을 그대로 볼 수 있을 "
        "것이다. 봄이 오면 마을 앞 개울가에 버드나무가 연두색 잎을 틔우고, 아이들은 책가방을 메고 징검다리를 건너 "
        "학교에 간다. 할머니는 마루에 앉아 콩을 고르시며 옛날이야기를 들려주셨다. 여름에는 소나기가 자주 내려 "
        "마당의 흙냄새가 짙어지고, 저녁이면 모깃불 연기가 담장을 넘어 골목으로 퍼졌다. 가을이 깊어지면 들판의 벼가 "
        "누렇게 익어 고개를 숙이고, 사람들은 바쁜 손길로 곡식을 거두어 곳간에 쌓았다. 겨울밤에는 화로에 둘러앉아 "
        "군밤을 까먹으며 긴 이야기를 나누었다. 그 시절의 기억은 이제 몇 장의 흑백 사진과 누렇게 바랜 편지 속에만 "
        "남아 있다. 우리가 종이를 정성껏 읽어 들이고 바르게 세워 두는 까닭도 바로 여기에 있다. 기계가 글줄의 "
        "방향을 정확하게 알아내려면 글자의 모양에 속지 않아야 하고, 그림이나 얼룩을 글줄로 잘못 여겨서도 안 된다. "
        "확실하지 않을 때에는 차라리 손대지 않는 편이 낫다. 잘못 돌린 쪽은 처음보다 더 비뚤어지기 때문이다. 좋은 "
        "도구는 자신이 아는 것과 모르는 것을 구별할 줄 안다. 글줄이 분명한 쪽은 망설임 없이 바로잡고, 글줄을 "
        "찾을 수 없는 쪽은 그대로 둔다. 사용자는 그 결과를 믿고 수천 장의 쪽을 한꺼번에 맡길 수 있어야 한다. "
        "하루에도 수백 권의 책이 새로 만들어지고 그보다 많은 문서가 상자 속으로 사라진다. 종이는 불에 약하고 "
        "습기에 약하며 세월 앞에서는 더욱 약하다. 그러니 오늘 한 장이라도 더 읽어 두는 것이 내일의 수고를 덜어 "
        "주는 길이다. 창밖에는 어느새 눈이 내리기 시작했고, 책상 위의 등불 아래에서 스캐너는 다음 쪽을 기다리고 "
        "있다.";
    std::vector<std::string> words;
    std::string text = kProse, word;
    for (char ch : text) {
        if (ch == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The number of characters (code points) of UTF-8 Text.
inline int CodePoints(const std::string& text) {
    int n = 0;
    for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
    return n;
}

// Writes to File a grey page (PGM) of Width x Height pixels at Dpi with Lines lines of Korean prose set
// in Face (a Nanum face) at Points with 1.6 times leading, inside margins of 20 mm, each line broken at
// a space before it outruns the measure and every ninth line short as the last of a paragraph. The
// prose starts at word Skip. False when convert could not run.
inline bool MakeHangulPage(const std::string& file, const std::string& face, int dpi, int points, int lines,
                           int width, int height, int skip = 0) {
    const std::vector<std::string> words = KoreanWords();
    const double em = points * dpi / 72.0;
    const int pitch = static_cast<int>(1.6 * em + 0.5);
    const int margin = static_cast<int>(20 / 25.4 * dpi + 0.5);
    const int measure = width - 2 * margin;
    const int perLine = static_cast<int>(measure / em * 1.1);  // a syllable is a little narrower than its em
    std::vector<std::string> args{"convert", "-density", std::to_string(dpi), "-font", NanumFont(face),
                                  "-pointsize", std::to_string(points), "-background", "white", "-gravity",
                                  "northwest"};
    std::size_t next = static_cast<std::size_t>(skip) % words.size();
    for (int n = 0; n < lines; ++n) {
        const int length = n % 9 == 8 ? perLine / 3 : perLine;
        std::string line;
        for (;;) {
            const std::string& word = words[next];
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && CodePoints(longer) > length) break;
            line = longer;
            next = (next + 1) % words.size();
        }
        args.push_back("label:" + line);
    }
    const std::vector<std::string> tail{"-extent", std::to_string(measure) + "x" + std::to_string(pitch), "-append",
                                        "-bordercolor", "white", "-border",
                                        std::to_string(margin) + "x" + std::to_string(margin), "-extent",
                                        std::to_string(width) + "x" + std::to_string(height), "-colorspace", "gray",
                                        "-depth", "8", file};
    args.insert(args.end(), tail.begin(), tail.end());
    return RunTool(args).has_value();
}

// Writes to File a grey picture (PGM) of one line of Korean prose set in Face with letters Pixels high
// (the size of its em), on white, Width x Height pixels with the line across the middle and cut at both
// sides. False when convert could not run.
inline bool MakeHangulLine(const std::string& file, const std::string& face, int pixels, int width, int height) {
    std::string line;
    for (const std::string& word : KoreanWords()) {
        if (CodePoints(line) * pixels > 2 * width) break;
        line += (line.empty() ? "" : " ") + word;
    }
    return RunTool({"convert", "-density", "72", "-font", NanumFont(face), "-pointsize", std::to_string(pixels),
                    "-background", "white", "label:" + line, "-gravity", "center", "-extent",
                    std::to_string(width) + "x" + std::to_string(height), "-colorspace", "gray", "-depth", "8", file})
        .has_value();
}

// Writes to File a grey A4 page (PGM, 2480 x 3508 at 300 dpi) holding one block of Lines short lines of
// Korean prose set in Face at 11 points, 75 rows apart, each about Chars syllables long (every fifth half
// of that), its top-left corner at X, Y, the rest of the page white: a letter, an address, a poem. The
// prose starts at word Skip. False when convert could not run.
inline bool MakeSparseHangulPage(const std::string& file, const std::string& face, int lines, int chars, int x,
                                 int y, int skip = 0) {
    const std::vector<std::string> words = KoreanWords();
    std::vector<std::string> args{"convert", "-size", "2480x3508", "xc:white", "(", "-density", "300", "-font",
                                  NanumFont(face), "-pointsize", "11", "-background", "white"};
    std::size_t next = static_cast<std::size_t>(skip);
    for (int n = 0; n < lines; ++n) {
        std::string text;
        const int length = n % 5 == 4 ? chars / 2 : chars;
        while (CodePoints(text) < length) text += (text.empty() ? "" : " ") + words[next++ % words.size()];
        args.push_back("label:" + text);
    }
    const std::vector<std::string> tail{"-gravity", "northwest", "-extent", "x75", "-append", ")", "-geometry",
                                        "+" + std::to_string(x) + "+" + std::to_string(y), "-composite",
                                        "-colorspace", "gray", "-depth", "8", file};
    args.insert(args.end(), tail.begin(), tail.end());
    return RunTool(args).has_value();
}

// Writes to Out the grey picture In turned by Angle degrees (clockwise for a positive angle) on white, cut
// to Width x Height about its middle (when Width is above 0) and thresholded to black and white, as a
// page scanned a little crooked. False when convert could not run.
inline bool TurnGreyAndThreshold(const std::string& in, double angle, const std::string& out, int width = 0,
                                 int height = 0) {
    std::vector<std::string> args{"convert", in, "-background", "white", "-rotate", std::to_string(angle), "+repage"};
    if (width > 0) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
        for (const std::string& a : {std::string("-gravity"), std::string("center"), std::string("-crop"), size,
                                     std::string("+repage")})
            args.push_back(a);
    }
    for (const char* a : {"-threshold", "50%", "-type", "bilevel"}) args.push_back(a);
    args.push_back(out);
    return RunTool(args).has_value();
}

}  // namespace lumi::test
