/*
 * Turns a Memo or OLE value into the bytes a row stores for it: a 12-byte header, followed by the
 * data itself when the value is short, or pointing at long-value rows otherwise. Rows go onto the
 * current long-value page of the shared page image until one no longer fits, and then a fresh page
 * is taken. Each way of storing is counted in the write statistics.
 */
#include "converter/mnygen/MnyLongValueWriter.h"

#include "converter/MnyFormat.h"

#include <algorithm>

namespace fvd::mnygen {

uint32_t MnyLongValueWriter::PlaceRow(const Bytes& row) {
    // FCurrent of zero means no long-value page has been taken yet.
    if (FCurrent == 0 || !FImage.Fits(FCurrent, row.size())) FCurrent = FImage.NewLongValuePage();
    uint8_t slot = FImage.AddRow(FCurrent, row);
    return RowWord(FCurrent, slot);
}

Bytes MnyLongValueWriter::Field(const Bytes& data) {
    Bytes field;
    field.reserve(kMnyLongValueHeaderSize + kInlineMax);
    field.resize(kMnyLongValueHeaderSize, 0);
    uint32_t length = static_cast<uint32_t>(data.size());
    if (data.size() <= kInlineMax) {
        // The top byte of the first word holds the storage kind and the low 24 bits the length.
        // For example, 40 bytes give 40 | kind << 24.
        Put32(field, 0, length | (static_cast<uint32_t>(kMnyLongValueInline) << 24));
        Append(field, data);
        ++FStats.inlineLongValues;
        return field;
    }
    if (data.size() <= kOneRowMax) {
        Put32(field, 0, length | (static_cast<uint32_t>(kMnyLongValueOneRow) << 24));
        Put32(field, 4, PlaceRow(data));
        ++FStats.oneRowLongValues;
        return field;
    }
    // A chain: each piece starts with the address of the next, zero in the last, so the
    // pieces are placed last first.
    size_t pieces = (data.size() + kPieceSize - 1) / kPieceSize;
    uint32_t next = 0;
    // Going from the last piece back to the first lets each piece carry the row word of the piece
    // placed just before it.
    for (size_t k = pieces; k-- > 0;) {
        Bytes piece;
        piece.reserve(4 + kPieceSize);
        Append32(piece, next);
        size_t from = k * kPieceSize, to = std::min(data.size(), from + kPieceSize);
        piece.insert(piece.end(), data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(to));
        next = PlaceRow(piece);
    }
    // A chained value leaves the kind byte zero, so the first word is the bare length.
    Put32(field, 0, length);
    Put32(field, 4, next);
    Put32(field, 8, length);  // Money leaves a non-zero word here in chained values
    ++FStats.chainedLongValues;
    FStats.chainPieces += pieces;
    return field;
}

}  // namespace fvd::mnygen
