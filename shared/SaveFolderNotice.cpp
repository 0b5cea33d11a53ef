/*
 * Frames text messages for a user-only local socket named after a window class, and carries the
 * save-folder notice over it. A sender builds one frame with EncodeMessage and writes it through
 * SendToWindowClass. TWindowClassServer accepts connections and gives each its own TMessageReader,
 * which buffers bytes across reads and passes complete texts to OnMessage. A socket that accepts a
 * connection is what WindowClassExists takes as a running window, so Listen refuses while another
 * server answers. SendSaveFolderNotice parses its own text first, so a notice the receiver could
 * not parse is never sent.
 */
#include "shared/SaveFolderNotice.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#include "image/Errors.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 3000;

bool IsUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // Stateless keeps no partial sequence for a later call, so the whole text must decode on its
    // own.
    return !decoder.hasError();
}

std::uint32_t ReadLength(const std::uint8_t* p) {
    // Low byte first: {5,0,0,0} gives 5, and {0,1,0,0} gives 256.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string SaveFolderNoticeText(const std::string& sourceFolder, const std::string& saveFolder) {
    return sourceFolder + "|" + saveFolder;
}

std::optional<TSaveFolderNotice> ParseSaveFolderNotice(const std::string& text) {
    // Exactly one '|' means exactly two fields; "a|b|c" and "ab" are refused.
    if (std::count(text.begin(), text.end(), '|') != 1) return std::nullopt;
    TSaveFolderNotice notice{GetToken(text, '|', 1), GetToken(text, '|', 2)};
    // An empty side, as in "|/out/", is refused.
    if (notice.SourceFolder.empty() || notice.SaveFolder.empty()) return std::nullopt;
    return notice;
}

std::optional<std::string> AcceptSaveFolderNotice(const std::string& text, const std::string& sourceFolder) {
    const auto notice = ParseSaveFolderNotice(text);
    // The comparison is exact, so "/scan" and "/scan/" differ; the sender must spell the source
    // folder as the receiver does.
    if (!notice || notice->SourceFolder != sourceFolder) return std::nullopt;
    return notice->SaveFolder;
}

std::vector<std::uint8_t> EncodeMessage(const std::string& text) {
    if (text.find('\0') != std::string::npos) throw EWriteError("A message cannot hold a zero byte");
    // The +1 counts the closing zero, so the longest text is kMaxNoticeSize - 1 bytes.
    if (text.size() + 1 > kMaxNoticeSize) throw EWriteError("The message is too long");
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    std::vector<std::uint8_t> bytes(4 + length, 0);
    // "ab" gives length 3 and the header bytes 03 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    // The vector was zero-filled, so the byte after the text is already the closing zero.
    std::memcpy(bytes.data() + 4, text.data(), text.size());
    return bytes;
}

// --- TMessageReader ---------------------------------------------------------------------------------

void TMessageReader::Feed(const std::uint8_t* data, std::size_t size) {
    // Once failed, the reader ignores all later input; the connection is meant to be dropped.
    if (failed_) return;
    buffer_.insert(buffer_.end(), data, data + size);
    // Each pass takes one complete frame off the front; a partial frame stays buffered for the
    // next Feed.
    while (buffer_.size() >= 4) {
        const std::uint32_t length = ReadLength(buffer_.data());
        // A length of 0 leaves no room for the zero byte; a length above the limit fails as soon
        // as its header is seen, without waiting for its body.
        if (length == 0 || length > kMaxNoticeSize) {
            failed_ = true;
            break;
        }
        if (buffer_.size() < 4 + static_cast<std::size_t>(length)) break;
        const auto* body = buffer_.data() + 4;
        // length - 1 leaves out the closing zero, which the next line checks.
        std::string text(reinterpret_cast<const char*>(body), length - 1);
        if (body[length - 1] != 0 || text.find('\0') != std::string::npos || !IsUtf8(text)) {
            failed_ = true;
            break;
        }
        ready_.push_back(std::move(text));
        // Erasing the consumed frame keeps buffer_ starting at the next frame's header.
        buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + length);
    }
    if (failed_) {
        // Texts already completed in this reader are dropped along with the bad frame, so nothing
        // from a broken stream is delivered.
        buffer_.clear();
        ready_.clear();
    }
}

std::optional<std::string> TMessageReader::Next() {
    if (failed_ || ready_.empty()) return std::nullopt;
    std::string text = std::move(ready_.front());
    // Front first, so messages come out in the order they arrived.
    ready_.erase(ready_.begin());
    return text;
}

// --- the window-class channel ------------------------------------------------------------------------

std::string WindowClassSocketPath(const std::string& className) {
    return IncludeTrailingPathDelimiter(
               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString()) +
           className;
}

TWindowClassServer::TWindowClassServer(const std::string& className, QObject* parent)
    : QObject(parent), className_(className) {}

TWindowClassServer::~TWindowClassServer() = default;

bool TWindowClassServer::Listen() {
    // Calling Listen again while listening changes nothing.
    if (IsListening()) return true;
    // Checked before removeServer, so a socket that another program is serving is never removed.
    if (WindowClassExists(className_)) return false;
    const QString path = QString::fromStdString(WindowClassSocketPath(className_));
    // A socket left by a program that ended without closing it.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    // Only the same user may connect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) return false;
    // The server is kept only after listen succeeds, so IsListening stays false after a failure.
    connect(server.get(), &QLocalServer::newConnection, this, &TWindowClassServer::AcceptConnections);
    server_ = std::move(server);
    return true;
}

bool TWindowClassServer::IsListening() const { return server_ && server_->isListening(); }

void TWindowClassServer::AcceptConnections() {
    // One newConnection signal may stand for several pending connections, so all of them are
    // taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Shared with the slot so the framing state lives as long as the connection; each
        // connection gets its own.
        auto reader = std::make_shared<TMessageReader>();
        // The socket deletes itself once the peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            const QByteArray bytes = socket->readAll();
            reader->Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
            if (reader->Failed()) {
                // Aborting drops the connection at once, and nothing more from it is delivered.
                socket->abort();
                return;
            }
            while (auto text = reader->Next()) {
                // With no OnMessage set, messages are read and dropped.
                if (OnMessage) OnMessage(*text);
            }
        });
    }
}

bool WindowClassExists(const std::string& className) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(WindowClassSocketPath(className)));
    // Only a connection made within a second counts as an existing window.
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    // The probe sends nothing.
    socket.abort();
    return connected;
}

bool SendToWindowClass(const std::string& className, const std::string& text) {
    std::vector<std::uint8_t> bytes;
    try {
        // A text that cannot be framed is reported as not sent instead of raising.
        bytes = EncodeMessage(text);
    } catch (const EWriteError&) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(WindowClassSocketPath(className)));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    bool sent = true;
    while (sent && socket.bytesToWrite() > 0) sent = socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool SendSaveFolderNotice(const std::string& sourceFolder, const std::string& saveFolder) {
    const std::string text = SaveFolderNoticeText(sourceFolder, saveFolder);
    // Refuses a text the receiver would not parse: an empty folder, or one holding '|'.
    if (!ParseSaveFolderNotice(text)) return false;
    return SendToWindowClass(kViewTransClass, text);
}

}  // namespace lumi
