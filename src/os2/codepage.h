// The program's single-byte code page (437, or 850 with KYP_CODEPAGE=850) and its
// mapping to Unicode, shared by the screen renderer, the key decoder and file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The active code page number: 437 or 850. Read once from KYP_CODEPAGE.
std::uint16_t ActiveCodePage();
// Tests may switch the code page; 437 and 850 only.
void SetActiveCodePage(std::uint16_t cp);

// Unicode code point of a code-page byte, with the graphic glyphs of 0x01..0x1F and
// 0x7F (byte 0 shows as a blank).
char32_t CodePageToUnicode(std::uint8_t byte);
// The code-page byte of a code point; false when the page has no such character.
bool UnicodeToCodePage(char32_t cp, std::uint8_t& byte);

// UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one UTF-8 sequence from the front of text; returns its length in bytes, or 0
// when text does not start with a complete valid sequence (cp untouched).
std::size_t DecodeUtf8(std::string_view text, char32_t& cp);
