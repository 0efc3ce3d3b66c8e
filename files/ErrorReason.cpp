#include "ErrorReason.h"

#include <cerrno>
#include <cstring>

namespace {

struct Reason
{
    int error;
    const char *text;
};

constexpr Reason kReasons[] = {
    {ENOENT, "arquivo ou pasta inexistente"},
    {EACCES, "permissão negada"},
    {EPERM, "operação não permitida"},
    {ENOTDIR, "não é uma pasta"},
    {EISDIR, "é uma pasta"},
    {EROFS, "sistema de arquivos somente para leitura"},
    {ENOSPC, "não há espaço livre no dispositivo"},
    {EDQUOT, "cota de disco excedida"},
    {EFBIG, "arquivo grande demais"},
    {EBUSY, "dispositivo ou recurso ocupado"},
    {ETXTBSY, "arquivo em uso por um programa"},
    {EIO, "erro de entrada/saída"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {ENXIO, "dispositivo inexistente"},
    {ENODEV, "dispositivo inexistente"},
};

} // namespace

QString errorReason(int error)
{
    for (const Reason &reason : kReasons)
        if (reason.error == error)
            return QString::fromUtf8(reason.text);
    return QString::fromLocal8Bit(std::strerror(error));
}
