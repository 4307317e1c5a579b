// The SHA-1 engine on any message, against Qt's SHA-1 as the reference: one call, the same bytes
// fed in random pieces from unaligned addresses, and every compression variant that this build and
// CPU have, given the padded message in random runs of whole blocks.

#include "digest/SHAKitbox.h"
#include "digest/internal/SHA1Blocks.h"
#include "fuzz/FuzzInput.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::uint8_t *Bytes, std::size_t Size)
{
    std::string Text;
    for (std::size_t I = 0; I < Size; ++I) {
        char Pair[3];
        std::snprintf(Pair, sizeof Pair, "%02X", Bytes[I]);
        Text += Pair;
    }
    return Text;
}

// Padded is Message with SHA-1's padding: 0x80, zeros, the length in bits, to whole blocks.
std::string Padded(const std::string &Message)
{
    std::string Blocks = Message;
    Blocks += char(0x80);
    while (Blocks.size() % 64 != 56)
        Blocks += '\0';
    const std::uint64_t Bits = std::uint64_t(Message.size()) * 8;
    for (int Shift = 56; Shift >= 0; Shift -= 8)
        Blocks += char(std::uint8_t(Bits >> Shift));
    return Blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzInput Input(Data, Size);
    // The message is the input's tail, repeated so that long messages (many blocks at once, more
    // than a variant's unrolled batch) come from short inputs too.
    const unsigned Repeats = 1 + Input.number(63);
    const std::size_t SplitBytes = Input.number(64);
    const std::string Splits(Input.bytes(SplitBytes));
    std::string Message;
    const std::string_view Tail = Input.rest();
    for (unsigned I = 0; I < Repeats; ++I)
        Message += Tail;

    const QByteArray Reference =
        QCryptographicHash::hash(QByteArray::fromRawData(Message.data(), qsizetype(Message.size())),
                                 QCryptographicHash::Sha1);
    const std::string Want = Hex(reinterpret_cast<const std::uint8_t *>(Reference.constData()), 20);

    TSHA1Digest Digest;
    SHA1Buffer(Message.data(), std::uint32_t(Message.size()), Digest);
    FUZZ_CHECK(SHA1DigestToText(Digest) == Want, "one call, " + std::to_string(Message.size()));

    // Pieces of the lengths the split bytes give, each copied to an address of its own alignment.
    TSHA1Context Context;
    SHA1Init(Context);
    std::vector<char> Buffer(Message.size() + 64);
    std::size_t Done = 0;
    for (std::size_t Piece = 0; Done < Message.size(); ++Piece) {
        std::size_t Length = Message.size() - Done;
        if (Piece < Splits.size()) {
            const std::uint8_t Choice = std::uint8_t(Splits[Piece]);
            // Mostly short pieces around a block, now and then a long one.
            Length = std::min(Length, std::size_t(Choice < 0xf0 ? Choice : (Choice - 0xef) * 1000));
        }
        const std::size_t Offset = (Piece * 7) % 64;
        std::memcpy(Buffer.data() + Offset, Message.data() + Done, Length);
        SHA1Update(Context, Buffer.data() + Offset, std::uint32_t(Length));
        Done += Length;
    }
    SHA1Final(Context, Digest);
    FUZZ_CHECK(SHA1DigestToText(Digest) == Want, "in pieces, " + std::to_string(Message.size()));

    // Every variant on the padded blocks, in runs that the split bytes choose, from an odd address.
    const std::string Blocks = Padded(Message);
    const std::size_t BlockCount = Blocks.size() / 64;
    std::vector<std::uint8_t> Unaligned(Blocks.size() + 1);
    std::memcpy(Unaligned.data() + 1, Blocks.data(), Blocks.size());
    for (const kvsha1::internal::SHA1Variant &Variant : kvsha1::internal::SHA1Variants()) {
        if (!Variant.usable())
            continue;
        std::uint32_t State[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
        std::size_t Block = 0;
        for (std::size_t Run = 0; Block < BlockCount; ++Run) {
            std::size_t Count = BlockCount - Block;
            if (Run < Splits.size())
                Count = std::min(Count, std::size_t(1 + std::uint8_t(Splits[Run]) % 20));
            Variant.Function(State, Unaligned.data() + 1 + Block * 64, Count);
            Block += Count;
        }
        std::uint8_t Bytes[20];
        for (int Word = 0; Word < 5; ++Word)
            for (int Byte = 0; Byte < 4; ++Byte)
                Bytes[Word * 4 + Byte] = std::uint8_t(State[Word] >> (24 - 8 * Byte));
        FUZZ_CHECK(Hex(Bytes, 20) == Want,
                   std::string(Variant.Name) + ", " + std::to_string(Message.size()) + " bytes");
    }
    return 0;
}
