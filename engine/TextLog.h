#pragma once
// An append-only text log: every call opens the file, appends at its end and closes
// it again, so a log survives a crash up to its last line.
#include <cstdint>

#include "engine/EngineError.h"
#include "engine/File.h"

class TextLog : public File {
public:
    TextLog() = default;
    ~TextLog() override;
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    virtual void ClearFlag() { flag_ = 0; }
    virtual void SetFlag() { flag_ = 1; }
    virtual EngineError SetName(const char* name);
    // Appends the text and max(n, 1) CR LF; an empty text appends nothing and gives 2.
    virtual EngineError WriteLine(const char* text, int32_t n);
    // Appends max(n, 1) CR LF.
    virtual EngineError WriteBlankLines(int32_t n);

    const char* GetName() const { return name_; }
    int32_t GetFlag() const { return flag_; }

private:
    EngineError Append(const char* text, int32_t length, int32_t n);

    char* name_ = nullptr;
    int32_t flag_ = 0;
};
