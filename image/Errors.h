#pragma once
// Exceptions of the image units. Messages are English; the programs show their own texts to the operator.

#include <stdexcept>
#include <string>

namespace lumi {

// The image library's own errors.
class EVadodovaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ETiffError : public EVadodovaError {
public:
    using EVadodovaError::EVadodovaError;
};

class EJpegError : public EVadodovaError {
public:
    using EVadodovaError::EVadodovaError;
};

// A PDF that cannot be read, or a page of it that cannot be decoded.
class EPdfError : public EVadodovaError {
public:
    using EVadodovaError::EVadodovaError;
};

// The platform could not give a resource (memory for the pixels, a device).
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer division by zero that a routine reports instead of producing a result.
class EDivByZero : public std::runtime_error {
public:
    EDivByZero() : std::runtime_error("Division by zero") {}
};

// File errors: a file that cannot be opened, read or written.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EFileError {
public:
    using EFileError::EFileError;
};
class EReadError : public EFileError {
public:
    using EFileError::EFileError;
};
class EWriteError : public EFileError {
public:
    using EFileError::EFileError;
};

// The reason every reader gives for a file (or the rest of a stream) that holds no byte.
inline constexpr const char* kEmptyFile = "empty file";

// Raises the exception being handled again as one of the same kind (any class above, or else a plain
// std::runtime_error), its message led by Lead; a failed allocation becomes EOutOfResources "<Lead>Out of
// resources", and what is no std::exception passes unchanged. Only to be called inside a catch block.
[[noreturn]] void RethrowLedBy(const std::string& lead);

// printf-style formatting of the messages that carry a value ("Frame %d does not exist").
std::string Format(const char* pattern, const std::string& value);
std::string Format(const char* pattern, long long value);

}  // namespace lumi
