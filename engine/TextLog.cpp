/*
 * Both writers go through Append, which needs a name set beforehand and opens and closes the file
 * around each call.
 */
#include "engine/TextLog.h"

#include <cstring>
#include <new>

TextLog::~TextLog()
{
    delete[] name_;
    Close();
}

EngineError TextLog::SetName(const char* name)
{
    if (!name)
        return kEngineErrorNullPointer;
    size_t n = std::strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy)
        return kEngineErrorMemory;
    std::memcpy(copy, name, n + 1);
    // Released only after the copy is made, so a failed allocation keeps the old name.
    delete[] name_;
    name_ = copy;
    return kEngineOk;
}

EngineError TextLog::Append(const char* text, int32_t length, int32_t n)
{
    if (!name_)
        return kEngineErrorOpen;
    EngineError r = OpenAlways(name_);
    if (r != kEngineOk)
        return r;
    r = SeekEnd();
    if (r == kEngineOk && text)
        r = Write(text, length);
    for (int32_t i = 0; r == kEngineOk && i < (n < 1 ? 1 : n); ++i)
        r = Write("\r\n", 2);
    // Closes even after a failed write; the earlier error is the one reported.
    EngineError closed = Close();
    return r != kEngineOk ? r : closed;
}

EngineError TextLog::WriteLine(const char* text, int32_t n)
{
    if (!text)
        return kEngineErrorNullPointer;
    return Append(text, int32_t(std::strlen(text)), n);
}

EngineError TextLog::WriteBlankLines(int32_t n)
{
    return Append(nullptr, 0, n);
}
