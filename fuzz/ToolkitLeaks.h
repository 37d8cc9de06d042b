// Leaks of the toolkit's own picture decoders that the leak checker is not
// to report: the GIF decoder keeps a frame's buffers when it gives up on a
// damaged frame. Included once, by the targets that decode pictures.
#pragma once

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:wxGIFDecoder::LoadGIF\n";
}
