/*
 * Rewraps the exception in flight so that a lead (a file and its reader) can precede its message,
 * while callers can still catch it by its original class.
 */
#include "image/Errors.h"

#include <new>

namespace lumi {

void RethrowLedBy(const std::string& lead) {
    // The most derived classes first: each handler makes an exception of the class it catches.
    try {
        // Rethrows the exception being handled; with none active, the program terminates.
        throw;
    } catch (const EPdfError& e) {
        throw EPdfError(lead + e.what());
    } catch (const ETiffError& e) {
        throw ETiffError(lead + e.what());
    } catch (const EJpegError& e) {
        throw EJpegError(lead + e.what());
    } catch (const EVadodovaError& e) {
        throw EVadodovaError(lead + e.what());
    } catch (const EOutOfResources& e) {
        throw EOutOfResources(lead + e.what());
    } catch (const std::bad_alloc&) {
        // The allocator's own text is dropped for the fixed reason every reader gives.
        throw EOutOfResources(lead + "Out of resources");
    } catch (const EFOpenError& e) {
        throw EFOpenError(lead + e.what());
    } catch (const EReadError& e) {
        throw EReadError(lead + e.what());
    } catch (const EWriteError& e) {
        throw EWriteError(lead + e.what());
    } catch (const EFileError& e) {
        throw EFileError(lead + e.what());
    } catch (const std::exception& e) {
        // Any other std::exception, EDivByZero included, loses its class. Anything not derived
        // from std::exception matches no handler and leaves unchanged.
        throw std::runtime_error(lead + e.what());
    }
}

}  // namespace lumi
