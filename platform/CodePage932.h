#pragma once
// Texts are UTF-8 in the program and code page 932 (Shift-JIS) in files. Conversion happens at
// the file boundary only. A character that code page 932 cannot hold is replaced by '?', and
// an invalid byte in a file text by U+FFFD: conversion never fails.

#include <string>

namespace sorvane {

std::string Utf8ToCp932(const std::string& utf8);
std::string Cp932ToUtf8(const std::string& cp932);

}  // namespace sorvane
