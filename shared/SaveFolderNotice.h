#pragma once
// The notice with which Lumirun tells Lumidoc a newly chosen output folder, and the local channel by
// which each program finds the other's main window by its window class name ("TFViewTrans",
// "TFAutoTrans"): one user-only local socket per window class in the user's runtime folder.
//
// On the wire a message is a 4-byte little-endian length followed by that many bytes: the UTF-8 text
// and one closing zero byte. The notice's text is the source folder, "|", and the save folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

class QLocalServer;
class QLocalSocket;

namespace lumi {

inline constexpr const char* kViewTransClass = "TFViewTrans";
inline constexpr const char* kAutoTransClass = "TFAutoTrans";

// Largest message accepted on the channel, zero byte included.
inline constexpr std::uint32_t kMaxNoticeSize = 64 * 1024;

struct TSaveFolderNotice {
    std::string SourceFolder;
    std::string SaveFolder;
};

// "source|save".
std::string SaveFolderNoticeText(const std::string& sourceFolder, const std::string& saveFolder);
// The two fields of a notice text; nullopt unless it has exactly two fields and neither is empty.
std::optional<TSaveFolderNotice> ParseSaveFolderNotice(const std::string& text);
// What the receiver does: the new save folder when the notice is well formed and its first field
// equals the receiver's source folder exactly (letter case included); otherwise nullopt.
std::optional<std::string> AcceptSaveFolderNotice(const std::string& text, const std::string& sourceFolder);

// One framed message: length, text, zero byte. Raises EWriteError for a text holding a zero byte or
// longer than the channel takes.
std::vector<std::uint8_t> EncodeMessage(const std::string& text);

// Takes bytes as they arrive and gives back each complete message's text. A frame that breaks the
// rules (a length of 0 or above kMaxNoticeSize, no closing zero, a zero inside, text that is not
// UTF-8) puts the reader in a failed state in which it gives nothing more.
class TMessageReader {
public:
    void Feed(const std::uint8_t* data, std::size_t size);
    std::optional<std::string> Next();
    bool Failed() const { return failed_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::vector<std::string> ready_;
    bool failed_ = false;
};

// The socket of a window class.
std::string WindowClassSocketPath(const std::string& className);

// Serves the window class of one main window: while it listens, "a window of this class exists".
// Each well-formed message received is passed to OnMessage on the user-interface thread.
class TWindowClassServer : public QObject {
    Q_OBJECT
public:
    explicit TWindowClassServer(const std::string& className, QObject* parent = nullptr);
    ~TWindowClassServer() override;
    // False when another program already serves this class or the socket cannot be made.
    bool Listen();
    bool IsListening() const;
    std::function<void(const std::string& text)> OnMessage;

private:
    void AcceptConnections();
    std::string className_;
    std::unique_ptr<QLocalServer> server_;
};

// Whether a window of that class exists (its server takes a connection).
bool WindowClassExists(const std::string& className);
// Sends one message to the window of that class; false when there is none or it cannot be sent.
bool SendToWindowClass(const std::string& className, const std::string& text);
// Lumirun's side: sends the notice to "TFViewTrans". Folders holding "|" or empty are not sent.
bool SendSaveFolderNotice(const std::string& sourceFolder, const std::string& saveFolder);

}  // namespace lumi
