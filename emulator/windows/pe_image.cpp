/*
 * Reads the headers and tables of a module that is already mapped into this process, so an RVA is
 * simply an offset from the module handle. Redirecting an import overwrites one address in the
 * module's import address table, and calls made through that slot then reach the replacement. The
 * entry point is kept in two places, the PE header and the loader's own module list, and each has
 * its own function here.
 */
#include "emulator/windows/pe_image.h"

#include <winternl.h>

#include <cstring>

namespace sim::pe {

namespace {

const IMAGE_NT_HEADERS64* ntHeaders(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

}  // namespace

bool redirectImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
    const auto* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& directory = ntHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return false;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // DLL names are compared without regard to case, function names exactly.
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) continue;
        // The lookup table keeps the names; the address table is what the code calls through.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(const_cast<BYTE*>(base) + descriptor->FirstThunk);
        // The two tables run in parallel, so the position of the matching name is also the
        // position of its slot. A zero entry ends the names.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal holds a number where the others hold the RVA of a name, so it
            // must not be followed.
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD oldProtection = 0;
            // The page with the address table may be read-only, so it is made writable for this
            // one write and then gets its old protection back.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &oldProtection)) return false;
            slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, oldProtection, &oldProtection);
            return true;
        }
    }
    return false;
}

DllEntry headerEntryPoint(HMODULE module) {
    const DWORD rva = ntHeaders(module)->OptionalHeader.AddressOfEntryPoint;
    // An RVA of 0 means the image has no entry point; adding it to the base would give the address
    // of the headers.
    return rva ? reinterpret_cast<DllEntry>(reinterpret_cast<BYTE*>(module) + rva) : nullptr;
}

uint32_t imageSize(HMODULE module) { return ntHeaders(module)->OptionalHeader.SizeOfImage; }

DllEntry* loaderEntrySlot(HMODULE module) {
    PROCESS_BASIC_INFORMATION process{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) != 0) {
        return nullptr;
    }
    const PEB* peb = process.PebBaseAddress;
    const LIST_ENTRY* head = &peb->Ldr->InMemoryOrderModuleList;
    for (const LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
        // The links point into the middle of each entry, at InMemoryOrderLinks, so the start of
        // the entry is worked back from there.
        auto* entry = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        // The public header leaves it unnamed: the first reserved pointer after the base is
        // the entry point the loader calls.
        if (entry->DllBase == module) return reinterpret_cast<DllEntry*>(&entry->Reserved3[0]);
    }
    return nullptr;
}

}  // namespace sim::pe
