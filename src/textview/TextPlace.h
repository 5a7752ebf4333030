// Where a reader is in a text: the selection and the scroll, with which text it was.
#pragma once

#include <QtGlobal>

struct TextPlace {
    qsizetype anchor = 0;
    qsizetype position = 0;
    int top = 0;
    int left = 0;
    size_t digest = 0; // the text's
};
