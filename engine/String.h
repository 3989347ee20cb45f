#pragma once

#include <cstdint>

// Shift-JIS byte string with a recorded length and capacity. Cutting never splits a
// double-byte character (boundaries are counted from the start of the text); searches
// and comparisons work on bytes.
class String {
public:
    String();
    // StringWithCapacity and StringFromText of the engine's interface.
    static String StringWithCapacity(int32_t n);
    static String StringFromText(const char* text, int32_t minimum = 0);
    String(const String& other);
    String& operator=(const String& other);
    String(String&& other) noexcept;
    String& operator=(String&& other) noexcept;
    virtual ~String();

    virtual int32_t GetLength() const { return length_; }
    virtual int32_t GetCapacity() const { return capacity_; }
    virtual const char* GetText() const { return text_; }
    virtual int32_t FindString(const String& other, int32_t pos) const;
    virtual int32_t Find(const char* text, int32_t pos) const;
    virtual int32_t FindChar(char ch, int32_t pos) const;
    virtual int CompareNoCaseString(const String& other) const;
    virtual int CompareNoCase(const char* text) const;
    virtual void Fill(char ch);
    virtual void Truncate(int32_t pos);
    virtual void KeepRight(int32_t n);
    virtual void Mid(int32_t pos, int32_t n);
    virtual void Reserve(int32_t n);
    virtual void Reallocate(int32_t n);
    virtual void SetDefaultCapacity(int32_t n);
    virtual void SetGrowStep(int32_t n);

    int SplitsDoubleByteChar(int32_t pos) const;
    char CharAt(int32_t pos) const;
    String& Assign(const char* text);
    String& AssignString(const String& other);
    String& Append(const char* text);
    String& AppendString(const String& other);

    // "" when there is no buffer, for callers that want a C string always.
    const char* c_str() const { return text_ ? text_ : ""; }

private:
    struct NoBuffer {};
    explicit String(NoBuffer) {}
    void AssignBytes(const char* text, int32_t a);
    void AppendBytes(const char* text, int32_t a);

    char* text_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
};

// Process-wide settings shared by all strings (initially 16 each).
extern int32_t g_StringDefaultCapacity;
extern int32_t g_StringGrowStep;
