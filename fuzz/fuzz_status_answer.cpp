// The status-answer decoder on any stored value: an answer or the reader's reason, never both,
// and nothing the decoded view could not show.
#include "FuzzCheck.h"
#include "nav/DecodedText.h"
#include "nav/Outcome.h"
#include "nav/StatusAnswer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const nav::StatusAnswer answer = nav::decodeStatusAnswer(bytes);
    FUZZ_CHECK((answer.kind == nav::StatusAnswer::Kind::NotAnAnswer) == !answer.readerError.isEmpty());
    if (answer.kind == nav::StatusAnswer::Kind::NotAnAnswer)
        FUZZ_CHECK(answer.line >= 0 && answer.column >= 0);
    for (const nav::ProcessingResult& result : answer.results) {
        FUZZ_CHECK(nav::isInvoiceStatus(result.invoiceStatus));
        FUZZ_CHECK(!result.originalRequestBytes || *result.originalRequestBytes >= 0);
    }
    nav::outcomeOf(answer);
    FUZZ_CHECK(!nav::decodedLines(answer).empty());
    return 0;
}
