#pragma once

#include "files/FileFormat.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class WindowSeam;

using vetorbyte = std::vector<quint8>;

// Where a program image is read from: a file by its name, or standard input. Only zir has a
// standard input to program from ("-"); for the window "-" is a file of that name.
struct ImageSource
{
    QString name;
    bool standardInput = false;

    static ImageSource file(const QString &name) { return {name, false}; }
    // A name as zir's command line gives it: "-" is standard input.
    static ImageSource argument(const QString &name);
};

// Why a file is read in the format it is.
enum class FormatReason {
    Given,                  // the caller said which
    HexName,                // its name is one the toolchains give Intel HEX
    HexStream,              // standard input holding HEX text
    HexTextUnderBinaryName, // the name says binary, the content is HEX text: asked or refused
    Binary,                 // a binary name, or a stream, holding no HEX text
};

// True for Intel HEX text: every line a well-formed record, or a text the HEX reader reads
// with data in it, also when it differs from such a text only by a UTF-8 byte-order mark,
// blanks at line ends, or NUL, Ctrl-Z or blank padding at the end. Programmed as raw bytes,
// text like that is never what the user meant. A binary that merely starts with ':' is none.
bool holdsHexText(const QByteArray &content);

// The rule every face follows: a format given wins; standard input goes by its content; a
// file by its name, with the content checked when the name says binary.
FormatReason formatReason(const ImageSource &source, std::optional<FileFormat> given,
                          const QByteArray &content);

// How a binary name holding HEX text is to be read: the window asks, zir refuses (nothing).
using FormatQuestion = std::function<std::optional<FileFormat>(const QString &fileName)>;

// What a load came to.
struct ImageLoad
{
    enum class End { Loaded, TooLarge, Declined };
    End end = End::Loaded;
    qint32 length = 0;       // as LoadProgramImage returns it
    bool storesData = false; // some byte of the image came from the file
    FileFormat format = FileFormat::Binary;
    FormatReason reason = FormatReason::Binary;
    QByteArray sha256; // of the content read: what a production log and --watch compare
};

// The one way a program file is read: its size checked (a named file of more than
// 10,000,000 bytes is TooLarge, and read not at all), its content read once, its format
// decided (`ask` is asked when a binary name holds HEX text, Declined when it answers
// nothing) and the image made from it: for HEX 0xFFFE bytes, 0xFF where no record stored
// anything, the length the highest used address + 1; for binary the first 65,536 bytes. On
// any error `image` is left as it was and the error propagates.
ImageLoad loadProgramFile(const ImageSource &source, std::optional<FileFormat> given,
                          vetorbyte &image, const FormatQuestion &ask);

// The window's question for a binary name holding HEX text: Yes reads HEX, No binary.
FormatQuestion windowFormatQuestion(WindowSeam &window);

// The window's "too large" box.
void showTooLargeBox(WindowSeam &window);

// Loads an Intel HEX or raw binary file into image and returns the number of bytes meant for
// the chip; 0 after the "too large" box, or when the user declined to choose a format.
qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window);

// Size of the file named, or else of the first entry that the platform's file search
// matches with it as a wildcard pattern; -1 when nothing matches.
qint64 FileSizeOf(const QString &fileName);

// The HEX path alone: image becomes 0xFFFE bytes, 0xFF where no record stored anything, and
// the result is the highest used address + 1 (1 when no record stored anything).
qint32 LoadHexImage(const QString &fileName, vetorbyte &image);
