// Decoding a status answer with a large echoed request, against the XML reader alone.
#pragma once

void registerDecodeBenchmarks();
