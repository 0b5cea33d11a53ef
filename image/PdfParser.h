#pragma once
// TPDFParser: reads just enough of a PDF file to list its pages and, per page, to find the image the
// page's content draws (the first entry of its XObjects for a page without content), how many images it
// draws, and where that image's stream bytes lie. It holds the whole file in memory, reads each object's
// dictionary as text and finds most keys by searching that text; a page's attributes, its resources and
// their XObjects are read as PDF delimits them (PdfDictionary.h), and a name drawn is resolved only where it
// can be told for certain: a page whose names cannot all be resolved is one whose images cannot be counted.
//
// Every scan is bounded by the buffer it works on; loops of /Prev offsets, of page nodes and of
// objects that refer to themselves end the walk; inflated structure streams are capped in size. What a
// parse costs follows the bytes the file has, not what its tables claim: the cross-reference streams
// may list no more objects than the file has bytes, and what one parse has found out (a look-up that
// failed, how far an object stream has been read, a page node's inherited attributes, the XObjects of resources
// shared by pages, what a content stream draws, what a form shows) is worked out once for the parse. Each
// object stream is inflated once at most, only as far as the objects sought need.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "image/Errors.h"
#include "image/PdfContent.h"
#include "image/PdfObjectStream.h"
#include "image/Stream.h"

namespace lumi {

// One entry of the object table.
struct TPdfObj {
    int Number = 0;
    int Offset = 0;                       // byte offset in the file, or the index inside its object stream
    std::optional<std::size_t> Location;  // where "N G obj" begins; none inside an object stream
    int Container = -1;                   // object stream holding the object
    std::string Text;                     // the dictionary text, empty until read
    std::size_t End = 0;                  // just past the dictionary in the file (objects with a location)
    bool Loaded = false;
};

// One page, as found by the page tree walk and filled by the page examination.
struct TPdfPageInfo {
    int ObjectNumber = 0;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // /MediaBox, each rounded half up
    int Width = 0, Height = 0;           // of the page's image
    int Length = -1;                     // -1 not examined yet, 0 examined and unusable
    // TIFF compression number: 1 none, 2 CCITT 1-D, 3 CCITT Group 3 2-D, 4 Group 4, 7 JPEG,
    // 32773 PackBits (RunLength), 32946 Deflate (Flate); 0 a coding that cannot be read.
    int Compression = 0;
    int BitsPerPixel = 0;  // /BitsPerComponent times the colour components (1 for an indexed image)
    int BitsPerComponent = 0;
    int Rotate = 0;        // 0, 90, 180 or 270
    std::optional<std::size_t> Data;  // first byte of the image's stream data
    // Decoding details beyond the coding:
    bool MinIsBlack = false;             // the decoded value 0 is black (DeviceGray, image masks, BlackIs1)
    int Predictor = 0;                   // PNG/TIFF predictor of a Flate image
    int PredictorColumns = 0;            // /Columns of that predictor
    int PredictorColors = 0;             // /Colors of that predictor, 0 when not given
    std::vector<std::uint8_t> Palette;   // RGB triples of an indexed image; empty otherwise
    std::string Filter;                  // the /Filter text, for messages
    bool InvertedDecode = false;         // a DCT image whose /Decode is [1 0] for every component
    int DrawnImages = 0;                 // images the page's content draws, -1 when they cannot all be counted
    // Why the page's image cannot be read, where the examination can tell more than that it found none
    // (a form that holds it, a damaged palette); empty otherwise.
    std::string Refusal;
};

// A read-only view of bytes with a reading point; every operation stops at the end.
class TPdfScanner {
public:
    TPdfScanner(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Cursor = 0;
    std::size_t Size() const { return size_; }
    const std::uint8_t* Data() const { return data_; }
    bool AtEnd() const { return Cursor >= size_; }
    std::uint8_t Peek() const { return data_[Cursor]; }

    void SkipWhite();
    bool ReadInt(int& value);
    bool Match(std::string_view word);
    bool Search(std::string_view word, bool forward);
    bool FindKeyInt(std::string_view key, int& value);
    // The dictionary text of the object at the reading point; False when none can be delimited.
    bool ReadDictText(std::string& text);
    bool SeekStreamData();

private:
    const std::uint8_t* data_;
    std::size_t size_;
    // Moves past a literal string that begins at the reading point; False when it does not end.
    bool SkipLiteralString();
};

class TPDFParser {
public:
    TPDFParser() = default;
    TPDFParser(const TPDFParser&) = delete;
    TPDFParser& operator=(const TPDFParser&) = delete;

    void Clear();
    // Reads Source from position 0 to its end and its structure; True when the page list was found.
    // The same stream with the same bytes as the last parse answers from that parse.
    bool Parse(TStream& source);
    // Whether the last parse found the page list (False after Clear).
    bool Parsed() const { return lastOutcome_; }
    int PageCount() const { return pageCount_; }
    bool ReadPageInfo(int pageIndex);
    // What this parse has read beyond the file's own bytes: the bytes inflated from structure, content and
    // palette streams, and those of the XObject dictionaries listed. Each is read once per parse, so this
    // follows what the file holds however many pages share it.
    std::uint64_t BytesExamined() const { return memory_.BytesExamined; }
    bool GetPageInfo(int pageIndex, TPdfPageInfo& info) const;
    const std::vector<std::uint8_t>& Buffer() const { return buffer_; }

    // --- text operations on a dictionary text ---------------------------------------------------
    static bool DictInt(std::string_view text, std::string_view key, int& value);
    bool DictIntOrRef(std::string_view text, std::string_view key, int& value);
    // The object number of the reference "N G R" that is Key's value; False when the value is no reference.
    static bool DictReference(std::string_view text, std::string_view key, int& number);
    bool ReadArray(std::string_view text, std::string_view key);
    static bool ContainsAll(std::string_view text, std::initializer_list<std::string_view> words);
    // Position of Key in Text where it stands as a whole name (not the head of a longer name).
    static std::size_t FindKey(std::string_view text, std::string_view key);
    // Where the value of Key begins (white space skipped); the start of Text for an empty key, npos
    // when the key is missing.
    static std::size_t ValueStart(std::string_view text, std::string_view key);

    struct TItem {
        int First = 0;
        int Second = -1;
        bool IsReference = false;
    };
    const std::vector<TItem>& Items() const { return items_; }

    // --- objects -----------------------------------------------------------------------------------
    int FindObject(int number) const;
    bool LoadObject(int number, int& index);
    void SetObjectText(int number, const std::string& text);
    const std::vector<TPdfObj>& Objects() const { return objects_; }

    static std::uint32_t ReadBigEndian(const std::uint8_t* bytes, int width);
    // Reverses PNG row filters: rows of 1 + RowBytes bytes, BytesPerPixel the left neighbour distance.
    static std::vector<std::uint8_t> Unpredict(const std::vector<std::uint8_t>& data, int rowBytes,
                                               int bytesPerPixel = 1);
    // Reverses the PNG filter Type on the Count bytes of one row in place; Previous is the row above,
    // already reversed (zeros above the first row).
    static void UnpredictRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* previous, std::size_t count,
                             std::size_t bytesPerPixel);
    // Inflates a zlib stream; EPdfError when it is damaged or grows past Limit bytes.
    static std::vector<std::uint8_t> Inflate(const std::uint8_t* data, std::size_t length, std::size_t limit);
    // Inflates a zlib stream a piece at a time into Sink, holding one piece; False when it would grow
    // past Limit bytes (what was handed over stays), EPdfError when it is damaged or cut short.
    static bool InflatePieces(const std::uint8_t* data, std::size_t length, std::size_t limit,
                              const std::function<void(std::string_view)>& sink);

    // Upper bound of an inflated cross-reference or object stream.
    static constexpr std::size_t kMaxStructureStream = 64u << 20;
    // Object streams that keep their inflate state at most: one read in part beyond them is read to its end.
    static constexpr std::size_t kMaxLiveObjectStreams = 64;

private:
    std::vector<std::uint8_t> buffer_;
    const TStream* lastStream_ = nullptr;
    bool lastOutcome_ = false;
    std::vector<TPdfObj> objects_;
    std::unordered_map<int, int> firstEntry_;  // object number -> index of its first entry
    std::vector<TItem> items_;
    int columns_ = 0;
    int predictor_ = 0;
    int pageCount_ = 0;
    std::vector<TPdfPageInfo> pages_;
    int loadDepth_ = 0;
    std::set<int> openContainers_;
    static constexpr int kMaxFormDepth = 8;

    // The XObjects of one set of resources: the first entry, which is taken for the image of a page without
    // content, and every entry that refers to an object, by name (escapes decoded).
    struct TXObjects {
        std::int64_t Key = -1;  // which resources they are, for what is worked out from them once
        int First = -1;         // the first entry's object: -1 no entry, 0 a first entry that is no reference
        bool Listed = false;    // the XObject dictionary was found and read, or the resources have none
        bool Whole = false;     // and read whole: a name drawn that is not among the entries draws nothing
        std::unordered_map<std::string, int> Entries;
    };
    // What a form shows, drawn from the resources it draws from.
    enum class TShows : std::uint8_t { shExamining, shImage, shNothing, shUnknown };
    struct TFormVerdict {
        TShows Shows = TShows::shExamining;
        std::string Unknown;  // why it cannot be told, for shUnknown
    };
    // A page attribute that may be inherited: "Key value" as the page, or the nearest parent that has the key,
    // gives it, and which object that is; null Text when none has it. Not Certain where a dictionary on the
    // way could not be read whole before the key was found, so that the key may stand in what was not read.
    struct TInherited {
        const std::string* Text = nullptr;
        int Owner = -1;
        bool Certain = true;
    };
    // What one parse of one file has found out, kept until the next parse: each answer is worked out once,
    // however many pages, forms or look-ups ask for it.
    struct TParseMemory {
        // Objects whose look-up failed: no object where the table says, or no text that can be read.
        std::unordered_set<int> Missing;
        // Objects of object streams that were read but not kept, the texts kept being at their bound: they
        // cannot be read, which is not to say that the file lacks them.
        std::unordered_set<int> Dropped;
        std::size_t MemberTextBytes = 0;
        // Object streams opened, by number: each inflated once at most, as far as the objects sought so far;
        // none for a stream that cannot be read.
        std::unordered_map<int, std::unique_ptr<TPdfObjectStream>> ObjectStreams;
        // Those of them that keep their inflate state (some member is left), the one used last at the back.
        std::deque<int> LiveObjectStreams;
        // Rows the cross-reference streams listed so far.
        std::size_t XrefRows = 0;
        // Bytes inflated and XObject dictionary bytes listed (BytesExamined).
        std::uint64_t BytesExamined = 0;
        // What each form shows, by the form and the resources it draws from (the least key: its own).
        std::map<std::pair<int, std::int64_t>, TFormVerdict> FormVerdicts;
        // Page tree nodes by node and key: the node that gives the attribute (the node itself or a parent),
        // -1 when none does, -3 when a node on the way cannot be read whole; and "Key value" as that node
        // (or a page) gives it.
        std::map<std::pair<int, std::string>, int> InheritedFrom;
        std::map<std::pair<int, std::string>, std::string> Attributes;
        // The XObjects of resources, by TXObjects::Key.
        std::unordered_map<std::int64_t, TXObjects> XObjects;
        // What each content stream draws; none for a stream that cannot be read.
        std::unordered_map<int, std::optional<TPdfContentSummary>> Contents;
    };
    TParseMemory memory_;

    bool SameAsLast(TStream& source);
    bool ReadStructure();
    // Each reads the section at Offset and sets Offset to its /Prev (unchanged when there is none).
    bool ReadClassicTable(std::size_t& offset, int& root);
    bool ReadXrefStream(std::size_t& offset, int& root);
    // Enters an entry of a section unless a newer section gave its number.
    void AddEntry(TPdfObj&& entry);
    bool LoadCompressedObject(int number, int& index);
    // Opens object stream Container and reads its index, keeping the members the table places there; False
    // when it cannot be opened now (remembered for the parse, as a stream of no members, where the stream
    // itself is at fault).
    bool OpenObjectStream(int container);
    // After object stream Container was used: it keeps its inflate state while it has members to hand over
    // and is among the kMaxLiveObjectStreams used last; the one used longest ago is read to its end.
    void KeepObjectStream(int container);
    // Stores Bytes, member Number of object stream Container, as the object's text, while the texts of
    // object-stream members kept stay within their bound (MemberTextBound).
    void SetMemberText(int container, int number, std::string_view bytes);
    std::size_t MemberTextBound() const;
    bool ReadPageTree(int root);
    bool ExaminePage(TPdfPageInfo& page);
    // The page attribute Key ("/MediaBox") as the page or its nearest parent that has it gives it, the key
    // read only where it stands in the dictionary itself (never in one nested in it).
    TInherited InheritedText(int pageNumber, const std::string& pageText, std::string_view key);
    // Key as page tree node Node, or its nearest parent, gives it, however many levels up; none when none
    // does or the parents loop back. Each node is read once per key and parse, however many pages it is
    // the parent of.
    TInherited NodeAttribute(int node, std::string_view key);
    // The XObjects of the resources page PageNumber (of text PageText) draws from: its own, or those of the
    // nearest parent that has some. Read once per parse for all the pages that share them.
    const TXObjects& PageXObjects(int pageNumber, const std::string& pageText);
    // The XObjects of the resources Value (a dictionary, or a reference to one) that object Holder gives.
    const TXObjects& ResourcesXObjects(int holder, std::string_view value);
    // The XObjects where none can be read (Listed false), and where the resources read whole have none.
    const TXObjects& UnreadableXObjects();
    const TXObjects& NoXObjects();
    bool ReadColorSpace(std::string_view imageText, TPdfPageInfo& page, int bitsPerComponent);
    // The text of the value of Key: a direct value, or the text of the object it refers to.
    bool ValueText(std::string_view text, std::string_view key, std::string& value);
    bool StreamBytes(int objectNumber, std::vector<std::uint8_t>& bytes);
    // The length of a stream: a direct number, or an object that holds one (a reference to a further
    // reference, or a loop of them, is no length).
    bool StreamLength(std::string_view text, int& length);
    // What content draws, as far as it can be told.
    struct TDrawnImages {
        int Count = 0;        // images drawn, XObjects and inline images, each time it is drawn
        int Image = -1;       // the image XObject drawn, when it is the only image drawn
        int Form = -1;        // a form drawn that shows an image
        std::string Unknown;  // why the images drawn cannot all be counted; empty when they are
    };
    // The images content streams Streams draw, one content, their names resolved in XObjects; forms are
    // looked into Depth deep at most. Content adds the bytes of content read, which stops at
    // kMaxStructureStream (PdfContent.cpp).
    TDrawnImages DrawnImages(const std::vector<int>& streams, const TXObjects& xobjects, int depth,
                             std::size_t& content);
    // Whether form Number shows an image: what its content draws, its names resolved in its own resources
    // or, where it has none, in Drawer, those of what draws it. Each form is looked into once per parse and
    // resources it draws from; a loop of forms ends where it comes back, and a form Depth 0 or less deep
    // cannot be told (PdfContent.cpp).
    TFormVerdict FormShows(int number, const TXObjects& drawer, int depth, std::size_t& content);
    // Whether the file lacks object Number: no entry in the table, or none where the table places it.
    bool Lacks(int number) const { return FindObject(number) < 0 || memory_.Missing.count(number) != 0; }
    // What content stream Number draws, read once per parse (PdfContent.cpp); null when it cannot be read.
    const TPdfContentSummary* ContentSummary(int number);
    // Hands the bytes of stream Number to Sink: as they stand in the file, or inflated a piece at a time
    // when it is Flate-coded, never held whole; False when it cannot be read or inflates past Limit
    // bytes; EPdfError for a damaged stream.
    bool StreamPieces(int number, std::size_t limit, const std::function<void(std::string_view)>& sink);
    // The object numbers of the content streams of Contents ("/Contents value"), in drawing order.
    std::vector<int> ContentStreams(std::string_view contents);
    // Whether object Number is an image XObject (PdfContent.cpp).
    bool IsImage(int number);
};

}  // namespace lumi
