// The save-folder notice and the window-class channel between the two programs.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <QCoreApplication>
#include <QLocalSocket>

#include "image/Errors.h"
#include "shared/SaveFolderNotice.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

// Pulls every whole message the reader holds, in order. Next yields an empty optional once none is
// left.
std::vector<std::string> Drain(TMessageReader& reader) {
    std::vector<std::string> texts;
    while (auto t = reader.Next()) texts.push_back(*t);
    return texts;
}

// Hands the whole byte vector to the reader in one call.
void Feed(TMessageReader& reader, const std::vector<std::uint8_t>& bytes) { reader.Feed(bytes.data(), bytes.size()); }

TEST(SaveFolderNoticeTest, TextAndFrameOfTheNotice) {
    // The notice text is the source folder, a bar, then the save folder.
    const std::string text = SaveFolderNoticeText("C:/scan/", "E:/new/");
    EXPECT_EQ(text, "C:/scan/|E:/new/");
    const auto bytes = EncodeMessage(text);
    // A frame is a 4-byte length, the text, and a closing zero byte. The length counts the zero
    // too: 16 bytes of text give a length of 17.
    ASSERT_EQ(bytes.size(), 4u + 17u);  // 16 bytes of text and one zero byte
    // Byte 0 holds 17 and the other three length bytes are zero, so the length is stored least
    // significant byte first.
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.end() - 1), text);
}

TEST(SaveFolderNoticeTest, ReceiverTakesOnlyItsOwnSourceFolder) {
    // The save folder is returned only when the source field matches the receiver's own source
    // folder byte for byte. Non-ASCII folder names pass through unchanged.
    EXPECT_EQ(AcceptSaveFolderNotice("/scan/|/new/", "/scan/"), "/new/");
    EXPECT_EQ(AcceptSaveFolderNotice("/scan/|/새 폴더/", "/scan/"), "/새 폴더/");
    EXPECT_FALSE(AcceptSaveFolderNotice("/scan/|/new/", "/Scan/"));  // letter case counts
    EXPECT_FALSE(AcceptSaveFolderNotice("/scan/|/new/", "/scan"));
    // Not two non-empty fields: ignored.
    for (const char* bad : {"", "|", "/scan/", "/scan/|", "|/new/", "/scan/|/new/|x", "/scan/||/new/"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSaveFolderNotice(bad));
        EXPECT_FALSE(AcceptSaveFolderNotice(bad, "/scan/"));
    }
}

TEST(SaveFolderNoticeTest, ReaderReassemblesAndRefusesBadFrames) {
    TMessageReader reader;
    auto a = EncodeMessage("/s/|/a/");
    auto b = EncodeMessage("/s/|/b/");
    a.insert(a.end(), b.begin(), b.end());
    // Byte by byte: both messages come out whole.
    for (std::uint8_t byte : a) reader.Feed(&byte, 1);
    EXPECT_EQ(Drain(reader), (std::vector<std::string>{"/s/|/a/", "/s/|/b/"}));
    EXPECT_FALSE(reader.Failed());

    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"length 0", {0, 0, 0, 0}},
        {"length above the limit", {0x01, 0x00, 0x01, 0x00}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"no closing zero", {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"zero inside", {4, 0, 0, 0, 'a', 0, 'c', 0}},
        {"not UTF-8", {3, 0, 0, 0, 0xC3, 0x28, 0}},
    };
    // Each frame breaks one rule the reader checks: a zero length, a length past the limit, text
    // with no closing zero, a zero inside the text, or bytes that are not valid UTF-8.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMessageReader bad;
        Feed(bad, c.Bytes);
        EXPECT_TRUE(bad.Failed());
        // A failed reader stays failed: even a good frame fed after it gives nothing.
        Feed(bad, EncodeMessage("/s/|/a/"));  // nothing more after a broken frame
        EXPECT_TRUE(Drain(bad).empty());
    }
    // The encoder refuses text holding a zero byte, which the reader would take as the end of the
    // frame. It also refuses text of kMaxNoticeSize bytes.
    EXPECT_THROW(EncodeMessage(std::string("a\0b", 3)), EWriteError);
    EXPECT_THROW(EncodeMessage(std::string(kMaxNoticeSize, 'x')), EWriteError);
}

TEST(WindowClassChannelTest, NoticeReachesTheViewTransWindow) {
    // With no server of the class, sending reports false rather than throwing.
    EXPECT_FALSE(WindowClassExists(kViewTransClass));
    EXPECT_FALSE(SendSaveFolderNotice("/scan/", "/new/"));

    std::vector<std::string> received;
    {
        TWindowClassServer server(kViewTransClass);
        ASSERT_TRUE(server.Listen());
        server.OnMessage = [&](const std::string& text) { received.push_back(text); };
        struct stat info {};
        ASSERT_EQ(::stat(WindowClassSocketPath(kViewTransClass).c_str(), &info), 0);
        // 0077 selects the group and other permission bits. Zero there means only the owner can
        // reach the socket.
        EXPECT_EQ(info.st_mode & 0077, 0u);  // the user's own

        EXPECT_TRUE(WindowClassExists(kViewTransClass));
        EXPECT_FALSE(WindowClassExists(kAutoTransClass));
        TWindowClassServer second(kViewTransClass);
        // A second server of the same class cannot listen while the first one lives.
        EXPECT_FALSE(second.Listen());  // one window of a class at a time

        EXPECT_TRUE(SendSaveFolderNotice("/scan/", "/new/"));
        // The sender refuses an empty save folder and a source folder holding a bar, since either
        // would make a notice the receiver cannot split into two fields.
        EXPECT_FALSE(SendSaveFolderNotice("/scan/", ""));
        EXPECT_FALSE(SendSaveFolderNotice("/sc|an/", "/new/"));
        ASSERT_TRUE(test::WaitUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received, (std::vector<std::string>{"/scan/|/new/"}));

        // A peer that sends garbage is cut off and later peers are still served.
        QLocalSocket rogue;
        rogue.connectToServer(QString::fromStdString(WindowClassSocketPath(kViewTransClass)));
        ASSERT_TRUE(rogue.waitForConnected(test::kHangMs));
        // A length of all 0xFF bytes is past the limit, so the server's reader for this peer fails
        // and the server closes the connection.
        rogue.write("\xFF\xFF\xFF\xFFjunk", 8);
        rogue.flush();
        EXPECT_TRUE(test::WaitUntil([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(SendToWindowClass(kViewTransClass, "/a/|/b/"));
        ASSERT_TRUE(test::WaitUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(received[1], "/a/|/b/");
    }
    // Destroying the server at the end of the block makes the class vanish.
    EXPECT_FALSE(WindowClassExists(kViewTransClass));
    // A socket left behind by a program that died does not block the next one.
    TWindowClassServer again(kViewTransClass);
    EXPECT_TRUE(again.Listen());
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// A peer of another user is refused: a child process that gives up root connects to a socket of ours.
TEST(WindowClassChannelTest, PeerOfAnotherUserIsRefused) {
    // Acting as another user needs root, so without it the test is skipped.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    char folder[] = "/tmp/lumi-peer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ::chmod(folder, 0777);
    const std::string path = std::string(folder) + "/s";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most the buffer size less one, into a zero-initialised address, keeps the path
    // zero-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0777);
    ASSERT_EQ(::listen(server, 1), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child reports a failed setuid as 2 and a failed connect as 3. _exit skips atexit
        // handlers and stdio flushing, so the parent's test state is not run again in the child.
        if (::setuid(65534) != 0) _exit(2);
        const int c = ::socket(AF_UNIX, SOCK_STREAM, 0);
        _exit(::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 3);
    }
    // accept blocks until the child connects. A backlog of 1 is enough for this one peer.
    const int accepted = ::accept(server, nullptr, nullptr);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsSameUser(accepted));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of a socketpair belong to this process, so its peer is the same user.
    EXPECT_TRUE(PeerIsSameUser(pair[0]));
    for (int fd : {accepted, server, pair[0], pair[1]}) ::close(fd);
    ::unlink(path.c_str());
    ::rmdir(folder);
}

}  // namespace
}  // namespace lumi
