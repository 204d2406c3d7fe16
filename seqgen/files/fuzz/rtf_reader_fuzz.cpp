// Any input: the reader must come back with text or an error, within its limits, and never with a NUL.
// Whatever text it gives, the writer must turn into an ASCII document that reads back as exactly that text.
#include "RtfReader.h"
#include "RtfWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const vorlen::RtfReadResult result = vorlen::RtfReader::read(input);
    if (!result.ok()) {
        if (!result.text.isEmpty())
            std::abort();
        return 0;
    }
    if (result.text.size() > 2 * input.size() || result.text.contains(QChar(0)))
        std::abort();
    // The writer maps a lone CR to a line break, so only CR-free text comes back unchanged.
    if (!result.text.contains(u'\r')) {
        const QByteArray document = vorlen::RtfWriter::write(result.text);
        for (const char c : document)
            if (static_cast<unsigned char>(c) >= 0x80)
                std::abort();
        const vorlen::RtfReadResult again = vorlen::RtfReader::read(document);
        if (!again.ok() || again.text != result.text)
            std::abort();
    }
    return 0;
}
