#include "DecodeBenchmarks.h"

#include "StatusAnswer.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// A one-invoice answer with two warnings and about 130 MB of echoed request, as stored.
const QByteArray& largeAnswer()
{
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
        bytes += QByteArray(130 * 1000 * 1000, 'Q');
        bytes += "</originalRequest></processingResult></processingResults></QueryTransactionStatusResponse>";
        return bytes;
    }();
    return answer;
}

void readOnly(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    benchmark::DoNotOptimize(reader.hasError());
}

void decode(const QByteArray& bytes)
{
    nav::StatusAnswer answer = nav::decodeStatusAnswer(bytes);
    benchmark::DoNotOptimize(answer);
}

template <class Work>
double secondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The decoder and the bare reader in turns over the same bytes; which goes first alternates.
void decodeLargeAnswer(benchmark::State& state)
{
    const QByteArray& bytes = largeAnswer();
    double raw = 0;
    double measured = 0;
    bool rawFirst = true;
    for (auto _ : state) {
        double r, m;
        if (rawFirst) {
            r = secondsOf([&] { readOnly(bytes); });
            m = secondsOf([&] { decode(bytes); });
        } else {
            m = secondsOf([&] { decode(bytes); });
            r = secondsOf([&] { readOnly(bytes); });
        }
        rawFirst = !rawFirst;
        state.SetIterationTime(m);
        raw += r;
        measured += m;
    }
    state.counters["raw_ms"] = raw * 1e3 / double(state.iterations());
    state.counters["time_ratio"] = measured / raw;
}

} // namespace

void registerDecodeBenchmarks()
{
    benchmark::RegisterBenchmark("decode/130MB_answer", decodeLargeAnswer)->Unit(benchmark::kMillisecond)->UseManualTime();
}
