// Evaluates formulas from fuzz input on one character evaluator. The input is
// split at zero bytes; the first byte of each piece chooses the operation and
// the rest is its text. Every evaluation must end (the bounds on dice and
// calls) and leave the evaluator usable.
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttRandom.h"

namespace {

wxString Latin1(const std::string& bytes)
{
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

void Run(CharParser& parser, unsigned char op, const std::string& text)
{
    switch (op % 6) {
        case 0:
            parser.Parse(Latin1(text));
            break;
        case 1:
            parser.EvaluateText(Latin1(text));
            break;
        case 2:
            parser.SetVariable(Latin1(text), static_cast<double>(op) - 100.5);
            break;
        case 3:
            parser.GetUsedVariables(Latin1(text));
            break;
        case 4: {
            const size_t eq = text.find('=');
            parser.SetTextVariable(Latin1(text.substr(0, eq)),
                                   Latin1(eq == std::string::npos ? "" : text.substr(eq + 1)));
            break;
        }
        default:
            // raw bytes, past the toolkit's text conversion
            FormulaParse(parser.GetState(), text);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxLog::EnableLogging(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ttSrand(1);
    CharParser parser(TTID("FuzzFuzzFuzzFuzzFuzz"));
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        if (end > start)
            Run(parser, static_cast<unsigned char>(input[start]),
                input.substr(start + 1, end - start - 1));
        start = end + 1;
    }
    parser.Parse("1+1");
    if (parser.GetState().result != 2)
        __builtin_trap();
    return 0;
}
