// Status answers as the authority writes them, made up for the tests.
#pragma once

#include <string>

// A transaction's answer holding `results`.
inline std::string answer(const std::string& results)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><QueryTransactionStatusResponse )"
           R"(xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common">)"
           R"(<ns2:result><ns2:funcCode>OK</ns2:funcCode></ns2:result><processingResults>)"
        + results + "</processingResults></QueryTransactionStatusResponse>";
}

// One invoice's result.
inline std::string invoice(int index, const char* status, const std::string& messages = {})
{
    return "<processingResult><index>" + std::to_string(index) + "</index><invoiceStatus>" + status
        + "</invoiceStatus>" + messages + "</processingResult>";
}
