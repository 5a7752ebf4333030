/*
 * Registers a benchmark that sets the status answer decoder against a bare QXmlStreamReader loop
 * over the same large answer, so the difference shows what decoding adds to reading.
 */
#include "DecodeBenchmarks.h"

#include "InTurns.h"
#include "nav/StatusAnswer.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {

// A one-invoice answer with two warnings and about 130 MB of echoed request, as stored.
const QByteArray& largeAnswer()
{
    // Built on the first call and kept until the program ends, so both sides read the same bytes
    // and no later call builds them again.
    static const QByteArray answer = [] {
        QByteArray bytes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<QueryTransactionStatusResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" )"
                           R"(xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common"><ns2:header>)"
                           R"(<ns2:requestId>BENCH0001</ns2:requestId></ns2:header><ns2:result><ns2:funcCode>OK)"
                           R"(</ns2:funcCode></ns2:result><processingResults><processingResult><index>1</index>)"
                           R"(<invoiceStatus>DONE</invoiceStatus>)";
        for (const char* code : {"W1", "W2"})
            bytes += QByteArray("<businessValidationMessages><validationResultCode>WARN</validationResultCode>")
                + "<validationErrorCode>" + code + "</validationErrorCode><message>Figyelmeztetés.</message>"
                + "<pointer><tag>InvoiceData/invoiceNumber</tag><value>B-1</value></pointer>"
                + "</businessValidationMessages>";
        bytes += "<originalRequest>";
        // One letter repeated holds no markup, so the whole size falls in the text of a single
        // element.
        bytes += QByteArray(130 * 1000 * 1000, 'Q');
        bytes += "</originalRequest></processingResult></processingResults></QueryTransactionStatusResponse>";
        return bytes;
    }();
    return answer;
}

void readOnly(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    // atEnd() also holds after an error, so malformed bytes end the loop.
    while (!reader.atEnd())
        reader.readNext();
    benchmark::DoNotOptimize(reader.hasError());
}

void decode(const QByteArray& bytes)
{
    nav::StatusAnswer answer = nav::decodeStatusAnswer(bytes);
    benchmark::DoNotOptimize(answer);
}

// The decoder against the bare reader over the same bytes.
void decodeLargeAnswer(benchmark::State& state)
{
    // Google Benchmark may call this function several times while it settles the iteration count;
    // being static, one object serves all those calls.
    static InTurns turns;
    const QByteArray& bytes = largeAnswer();
    turns.run(state, [&] { decode(bytes); }, [&] { readOnly(bytes); });
}

} // namespace

void registerDecodeBenchmarks()
{
    // With manual time the library counts what is passed to SetIterationTime, not the whole loop
    // in which both sides run.
    benchmark::RegisterBenchmark("decode/130MB_answer", decodeLargeAnswer)->Unit(benchmark::kMillisecond)->UseManualTime();
}
