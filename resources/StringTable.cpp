#include "StringTable.h"

namespace {

struct Entry
{
    S id;
    const char *text; // UTF-8
};

constexpr Entry kStrings[] = {
    {S::AppTitle, "Pelko Atmel"},
    {S::PortOpenFailed,
     "Não foi possível abrir a porta serial. Escolha uma outra no menu \"Porta\""},
    {S::Ready, "Pronto"},
    {S::NoPort, "Sem porta serial"},
    {S::CommError, "Erro de comunicação"},
    {S::PortLost, "Porta serial perdida"},
    {S::ConnectionOk, "Conexão OK"},
    {S::MemoryErased, "Memória apagada!"},
    {S::WriteFailed, "Erro de gravação"},
    {S::Done, "Concluído"},
    {S::PleaseWait, "aguarde..."},
    {S::Erasing, "Apagando memória..."},
    {S::Writing, "Gravando"},
    {S::WritingAndVerifying, "Gravando e Verificando"},
    {S::Comparing, "Comparando"},
    {S::ProgressOf, "de"},
    {S::ProgressBytes, " bytes"},
    {S::LockWritten, "L.B. programado"},
    {S::LockRead, "L.B. lido"},
    {S::FuseWritten, "F.B. programado"},
    {S::FuseRead, "F.B. lido"},
    {S::UnableToWrite, "Unable to write to %s"},
    {S::FileTooLarge, "Arquivo muito grande para ser carregado"},
    {S::EepromTooSmall, "Tamanho do arquivo ultrapassa a capacidade da eeprom do chip."},
    {S::FlashTooSmall, "Tamanho do arquivo ultrapassa a capacidade da flash do chip."},
    {S::TitleError, "Erro"},
    {S::TitleWarning, "Aviso"},
    {S::TitleInformation, "Informação"},
    {S::TitleAttention, "Atenção"},
    {S::Hex32BitUnsupported, "Arquivos HEX no formato 32bits não são suportados!"},
    {S::HexInvalidFile, "Invalid .HEX file"},
    {S::HexInvalidEnd, "Invalid end of file in .HEX"},
    {S::HexUnsupportedBlock, "Invalid/unsupported block in.HEX file"},
    {S::HexChecksum, "Checksum error in .HEX file\r\r "},
    {S::HexLineTooShort, "Line %1 of .HEX file is too short for its record"},
    {S::HexLineLenOutOfRange,
     "HexLineLen %1 is out of range: a .HEX record holds 1 to 255 data bytes"},
    {S::HexBufferTooLarge,
     "%1 bytes of data cannot be written as 16-bit .HEX, which addresses at most 65536"},
    {S::HexDataBinIndex, "\"DataBin\" index out of space"},
    {S::HexDataUsedIndex, "\"DataUsed\" index out of space"},
    {S::BinTooLargeForHex,
     "O arquivo \"%1\" tem %2 bytes: mais de 65536 não cabem num arquivo HEX de 16 bits"},
    {S::CancelHint, "Interromper gravação/verificação"},
    {S::MemFlash, "flash"},
    {S::MemEeprom, "eeprom"},
    {S::ButtonCancel, "C"},
    {S::ButtonWrite, "Gravar"},
    {S::ButtonRead, "Ler"},
    {S::ButtonCompare, "Comparar"},
    {S::ButtonErase, "Apagar"},
    {S::ButtonExit, "Sair"},
    {S::ButtonTestConnection, "Testar conexão"},
    {S::ButtonHelp, "Ajuda"},
    {S::GroupFlashEeprom, "Flash/eeprom:"},
    {S::GroupLock89S, "Lock bits (89S):"},
    {S::GroupFuse8253, "Fuse bits (89S8253):  [checked = 1]"},
    {S::GroupLockAvr, "Lock bits (AVR):  [checked = 0 = programmed]"},
    {S::GroupFuseAvr, "Fuse bits (AVR):  [checked = 0 = programmed]"},
    {S::FuseAvrColumns, "high                                      low"},
    {S::Fuse1, "FUSE1"},
    {S::Fuse2, "FUSE2"},
    {S::Fuse3, "FUSE3"},
    {S::Fuse4, "FUSE4"},
    {S::LB1, "LB1"},
    {S::LB2, "LB2"},
    {S::BLB01, "BLB01"},
    {S::BLB02, "BLB02"},
    {S::BLB11, "BLB11"},
    {S::BLB12, "BLB12"},
    {S::Fuse7h, "RSTDISBL/S85X5C (7)"},
    {S::Fuse6h, "WDTON (6)"},
    {S::Fuse5h, "SPIEN (5)"},
    {S::Fuse4h, "CKOPT (4)"},
    {S::Fuse3h, "EESAVE (3)"},
    {S::Fuse2h, "BOOTSZ1 (2)"},
    {S::Fuse1h, "BOOTSZ0 (1)"},
    {S::Fuse0h, "BOOTRST (0)"},
    {S::Fuse7l, "BODLEVEL (7)"},
    {S::Fuse6l, "BODEN (6)"},
    {S::Fuse5l, "SUT1 (5)"},
    {S::Fuse4l, "SUT0 (4)"},
    {S::Fuse3l, "CKSEL3 (3)"},
    {S::Fuse2l, "CKSEL2 (2)"},
    {S::Fuse1l, "CKSEL1 (1)"},
    {S::Fuse0l, "CKSEL0 (0)"},
    {S::MenuChip, "Chip"},
    {S::MenuMode, "Gravação"},
    {S::MenuTools, "Ferramentas"},
    {S::MenuPort, "Porta"},
    {S::MenuHelp, "Ajuda"},
    {S::ChipAT89S8252, "AT89S8252 (8K)"},
    {S::ChipAT89S8253, "AT89S8253 (12K)"},
    {S::ChipAT89S53, "AT89S53 (12K)"},
    {S::ChipAT89S52, "AT89S52 (8K)"},
    {S::ChipAT89S51, "AT89S51 (4K)"},
    {S::ChipATmega8, "ATMEGA8/85X5 (8K)"},
    {S::ModeNormal, "Normal"},
    {S::ModeDiferencial, "Diferencial"},
    {S::ModeRapida, "Rápida"},
    {S::ToolHexToBin, "Converter HEX -> BIN"},
    {S::ToolBinToHex, "Converter BIN -> HEX"},
    {S::ToolHexEditor, "Editor hexadecimal"},
    {S::PortSelect, "Selecionar porta serial"},
    {S::HelpProgramming, "Gravação"},
    {S::HelpWiring, "Esquema"},
    {S::HelpAbout, "Sobre..."},
    {S::FilterBinHex, "Arquivos .BIN|*.bin|Arquivos .HEX|*.hex"},
    {S::FilterHex, "Arquivos .HEX|*.hex"},
    {S::FilterSaveBin, "Arquivos (.BIN)|*.bin"},
    {S::FilterBin, "Arquivos .BIN|*.bin"},
    {S::ExtBin, ".bin"},
    {S::HexCountInvalid, "Invalid byte count on line %1 of .HEX file"},
    {S::HexDataSizeNegative, "DataSize cannot be negative"},
    {S::FileOpenFailed, "Não foi possível abrir o arquivo \"%1\": %2"},
    {S::FileCreateFailed, "Não foi possível criar o arquivo \"%1\": %2"},
    {S::FileReadFailed, "Erro ao ler o arquivo \"%1\": %2"},
    {S::FileWriteFailed, "Erro ao escrever o arquivo \"%1\": %2"},
    {S::FileIsInput, "é o próprio arquivo de entrada"},
    {S::ZirUsage,
     "Uso: zir <comando> [opções] [argumentos]\n"
     "\n"
     "Comandos:\n"
     "%1"
     "\n"
     "Opções dos comandos que falam com o chip:\n"
     "  -P, --port PORT     COMn, /dev/..., ttyUSB0 ou sim:<chip>[:<arquivo>]; sem ela, a\n"
     "                      variável de ambiente ZIR_PORT. ftdi:, ftdi:SERIAL ou\n"
     "                      ftdi:/dev/ttyUSB0: o mesmo cabo num adaptador FT232R, em\n"
     "                      bit-bang síncrono (muito mais rápido)\n"
     "  -p, --chip CHIP     s8252, s8253, s53, s52, s51 ou atmega8, ou o nome do datasheet\n"
     "                      (at89s52, atmega8515, m8...; a lista está no fim)\n"
     "  -m, --memory MEM    flash (o padrão) ou eeprom\n"
     "  --mode MODO         normal (o padrão), diferencial ou rapida\n"
     "  -f, --format FMT    hex ou bin: o formato do arquivo, no lugar do que o nome diz\n"
     "                      (.hex, .ihx, .ihex, .hx e .eep são Intel HEX; o resto, binário)\n"
     "  -q, --quiet         sem a linha de progresso\n"
     "  --force             grava também os fuse bits que tiram o RESET (RSTDISBL)\n"
     "  -v, --verbose       o custo de uma chamada à porta, o chip que respondeu e, antes e\n"
     "                      depois de cada operação, bytes e tempo\n"
     "  -F                  segue mesmo quando a assinatura não é a do chip dado com -p\n"
     "Antes de operar, todo comando menos test confere a assinatura do chip com -p. Um\n"
     "AT89S51/52 travado (modo 3 ou 4) a esconde: erase, program e uma lista que apaga o\n"
     "apagam antes e o conferem depois, antes de gravar.\n"
     "\n"
     "Produção (com uma lista -U, ou com program, compare, erase ou test):\n"
     "  -P várias vezes, ou PORTA,PORTA...\n"
     "                      todas as portas ao mesmo tempo, cada uma com a lista inteira;\n"
     "                      no fim, uma tabela: porta, chip, resultado, bytes, tempo, série,\n"
     "                      e abaixo dela cada chip com falha de cada rodada e a causa\n"
     "  --repeat [N]        depois de cada rodada, espera Enter para o próximo chip (q, o\n"
     "                      fim da entrada ou Ctrl-C encerra); com N, para depois de N rodadas\n"
     "  --serial MEM:ENDEREÇO:INÍCIO[:BYTES]\n"
     "                      grava em cada chip um número de série (flash ou eeprom, BYTES\n"
     "                      bytes little-endian, 2 se omitido), sempre conferido depois; um\n"
     "                      número que não cabe em BYTES é recusado antes de ser tomado\n"
     "  --serial-file ARQ   guarda o próximo número livre (o número do arquivo vale mais que\n"
     "                      INÍCIO); dois lotes no mesmo arquivo nunca repetem um número; só\n"
     "                      um arquivo que não existe começa em INÍCIO, um vazio é erro\n"
     "  --serial-overwrite  deixa o número cair sobre os dados do arquivo\n"
     "  --log ARQ.csv       duas linhas por chip: \"em andamento\" antes de tocá-lo e, no fim,\n"
     "                      o resultado; vale a última linha de cada número de série. Campos:\n"
     "                      data e hora, porta, chip, assinatura, operações, arquivo e seu\n"
     "                      SHA-256, série, resultado (ou a causa da falha), bytes, segundos.\n"
     "                      Uma linha que não pode ser gravada faz o chip falhar, e a\n"
     "                      produção para depois da rodada\n"
     "  --progress json     um objeto JSON por linha na saída padrão (schema, port, round,\n"
     "                      op, done, total; no fim result, exit, bytes e serial); a tabela\n"
     "                      vai para a saída de erro\n"
     "  --watch             uma porta: grava de novo cada vez que o arquivo muda e fica\n"
     "                      estável (um HEX só com seu registro final), até Ctrl-C\n"
     "  -n                  lê o contador sem avançá-lo, diz o número que usaria e não grava\n"
     "                      no registro\n"
     "  Código de saída de várias portas: 130 se interrompido; senão 1 se alguma falhou;\n"
     "  senão 3 se algum chip ficou errado; senão 0.\n"
     "\n"
     "Os resultados vão para a saída padrão; as mensagens, para a saída de erro, e o progresso\n"
     "também, numa só linha, quando ela é um terminal; quando os dados vão para a saída\n"
     "padrão, nenhuma mensagem vai junto. Um arquivo comum de saída só aparece completo,\n"
     "nunca pela metade; \"-\", /dev/stdout, /dev/fd/N, um pipe ou um dispositivo recebem os\n"
     "bytes direto. Um arquivo de outro dono, de um grupo que não é o seu ou com outros nomes\n"
     "(links) é reescrito no lugar, como faz o cp, para manter dono, grupo e links: se o zir\n"
     "for morto no meio da escrita, esse arquivo fica pela metade.\n"
     "\n"
     "Códigos de saída:\n"
     "  0    terminou bem (compare: os dados são idênticos)\n"
     "  1    falhou: o chip não respondeu, a porta não abriu ou se perdeu, erro de arquivo\n"
     "  2    argumentos errados\n"
     "  3    o conteúdo do chip está errado: a verificação falhou, compare achou diferenças,\n"
     "       um lock ou fuse gravado não pegou\n"
     "  130  interrompido (Ctrl-C): o que estava em curso parou numa instrução inteira e as\n"
     "       linhas foram liberadas; o que já tinha terminado fica feito\n"
     "  129, 141, 143\n"
     "       o mesmo, por SIGHUP, SIGPIPE (quem lia a saída parou de ler) ou SIGTERM\n"},
    {S::ZirUnknownVerb, "zir: comando desconhecido \"%1\". Veja zir --help."},
    {S::ZirWrongArguments, "zir %1: argumentos errados. Uso: zir %2"},
    {S::ZirHelpHex2Bin,
     "Converte um arquivo Intel HEX num arquivo binário, como \"Converter HEX -> BIN\".\n"
     "      \"-\" é a entrada ou a saída padrão."},
    {S::ZirHelpBin2Hex,
     "Converte um arquivo binário (até 65536 bytes) em Intel HEX, como \"Converter BIN -> HEX\".\n"
     "      \"-\" é a entrada ou a saída padrão."},
    // Program, read and compare; the command-line start.
    {S::Reading, "Lendo"},
    {S::BytesDifferent, "bytes diferentes"},
    {S::DataIdentical, "Os dados são idênticos"},
    {S::FileHasDifferences, "O arquivo possui diferenças."},
    {S::CompareStopped, "Interrompido: %1 de %2 bytes comparados"},
    {S::NothingToProgram, "Arquivo vazio: nada a gravar"},
    {S::NothingToCompare, "Arquivo vazio: nada a comparar"},
    {S::UsageHeading, "Utilização dos parâmetros:"},
    {S::UsageChip, "chip"},
    {S::UsageFile, "arquivo"},
    {S::UsageChipLine, "CHIP = s8252, s8253, s53, s52, s51 ou atmega8"},
    {S::UsageFileLine,
     "ARQUIVO = Arquivo a ser gravado. (A gravação será iniciada automaticamente)"},
    {S::ResetPrompt, "Pulse a chave RESET do microcontrolador e pressione OK"},
    // Lock and fuse bits
    {S::LockNotTaken, "L.B. não programado: o chip manteve outros bits (protegido?)"},
    {S::FuseNotTaken, "F.B. não programado: o chip manteve outros bits (protegido?)"},
    {S::ResetDisableQuestion,
     "\"RSTDISBL/S85X5C (7)\" está marcado. Num ATmega8 isso faz do pino RESET um pino de E/S, "
     "e o chip deixa de aceitar a gravação serial: daí em diante só um programador de alta "
     "tensão consegue gravá-lo.\n\nGravar os fuse bits assim mesmo?"},
    {S::NotForThisChip, "Não disponível para este chip"},
    // Port errors that name the fix, and zir's device verbs.
    {S::PortMissing,
     "A porta %1 não existe. Portas presentes: %2. Confira o cabo ou o adaptador e escolha "
     "uma delas."},
    {S::PortNoneListed, "nenhuma"},
    {S::PortDenied,
     "Sem permissão para abrir a porta %1: ela pertence ao grupo %2. Adicione seu usuário a "
     "esse grupo com\n    sudo usermod -aG %2 $USER\ne depois saia da sessão e entre de novo."},
    {S::PortDeniedToGroup,
     "Sem permissão para abrir a porta %1, e nem o grupo dela (%2) pode lê-la e escrevê-la: "
     "peça a quem administra o sistema que dê acesso a ela ao grupo dialout."},
    {S::PortBusy,
     "A porta %1 está em uso por outro programa. Feche esse programa e tente de novo."},
    {S::PortOtherError, "Não foi possível abrir a porta %1: %2"},
    {S::SimPortMalformed,
     "Porta simulada inválida: \"%1\". Use sim:<chip> ou sim:<chip>:<arquivo>, com o chip "
     "entre %2."},
    {S::SimStateCorrupt,
     "O arquivo de estado %1 está corrompido (cortado ou alterado). Apague-o para começar "
     "com um chip novo, ou use outro arquivo."},
    {S::SimStateOtherChip,
     "O arquivo de estado %1 é de outro chip (%2), não do %3. Use sim:%2:%1 ou outro arquivo."},
    {S::SimStateUnreadable, "Não foi possível ler o arquivo de estado %1: %2"},
    {S::SimStateNotCreated, "Não foi possível criar o arquivo de estado %1: %2"},
    {S::ZirHelpTest,
     "Testa a conexão e diz que chip respondeu, como \"Testar conexão\"; sem -p (ou com\n"
     "      -p auto), procura o chip e, se nenhum responde, diz que falha os bytes lidos indicam."},
    {S::ZirHelpErase, "Apaga o chip, como \"Apagar\"."},
    {S::ZirHelpProgram,
     "Grava e verifica um arquivo binário ou Intel HEX, como \"Gravar\"; \"-\" é a\n"
     "      entrada padrão, lida pelo -f ou pelo conteúdo."},
    {S::ZirHelpRead,
     "Lê a memória inteira para um arquivo, como \"Ler\": Intel HEX se o nome for de HEX\n"
     "      (ou com -f hex), binário nos outros casos."},
    {S::ZirHelpCompare,
     "Compara um arquivo binário ou Intel HEX com a memória, como \"Comparar\"; \"-\" é a\n"
     "      entrada padrão."},
    {S::ZirHelpLock,
     "Lê ou grava os lock bits: nos AT89S, write 1, 2 ou 3 (o nível); no ATmega8,\n"
     "      o byte inteiro (write FC, 0xFC ou 0b11111100)."},
    {S::ZirHelpFuse,
     "Lê ou grava os fuse bits: write LOW HIGH no ATmega8, write BYTE no AT89S8253;\n"
     "      cada byte como E1, 0xE1 ou 0b11100001."},
    {S::ZirHelpPorts,
     "Lista as portas seriais presentes (descrição, fabricante, ids USB, driver),\n"
     "      sem abrir nenhuma, e cada adaptador FT232R com seu nome ftdi:SERIAL."},
    {S::ZirNeedsPort, "zir %1: falta a porta: use -P PORT ou a variável de ambiente ZIR_PORT."},
    {S::ZirNeedsChip,
     "zir %1: falta o chip: use -p CHIP (s8252, s8253, s53, s52, s51, atmega8 ou auto)."},
    {S::ZirUnknownChip,
     "zir %1: chip desconhecido \"%2\": use s8252, s8253, s53, s52, s51, atmega8 ou o nome "
     "do datasheet (at89s52, m8515...); zir --help lista todos."},
    {S::ZirUnknownMemory, "zir %1: memória desconhecida \"%2\": use flash ou eeprom."},
    {S::ZirNoEeprom, "zir %1: o %2 não tem eeprom."},
    {S::ZirUnknownMode, "zir %1: modo desconhecido \"%2\": use normal, diferencial ou rapida."},
    {S::ZirNoDiferencial,
     "zir %1: o modo diferencial só existe para o AT89S8252 e o AT89S53, não para o %2."},
    {S::ZirNoFuses, "zir %1: o %2 não tem fuse bits; só o AT89S8253 e o ATmega8 têm."},
    {S::ZirUnknownOption, "zir %1: opção desconhecida \"%2\". Veja zir --help."},
    {S::ZirOptionNeedsValue, "zir %1: a opção %2 precisa de um valor."},
    {S::ZirOptionNotHere, "zir %1: a opção %2 não se aplica a este comando."},
    {S::ZirChipAnswered, "Respondeu: %1 (assinatura %2)."},
    {S::ZirChipUnknown, "Respondeu um chip de assinatura %1, que não é nenhum dos conhecidos."},
    {S::ZirChipMismatch, "zir test: o chip que respondeu não é o %1 dado com -p."},
    {S::ZirNoSignature,
     "O %1 não tem instrução de assinatura: não há como saber que chip respondeu."},
    {S::ZirInterrupted, "zir: interrompido; as linhas foram liberadas."},
    {S::ZirQuestionRefused, "zir: respondido \"Não\"; repita com --force para confirmar."},
    {S::ZirNoPortsPresent, "Nenhuma porta serial presente."},
    {S::ZirProgress, "%1 %2% (%3 de %4 bytes) %5"},
    {S::ZirNoSuchFile,
     "zir %1: o arquivo \"%2\" não existe."},
    {S::ZirVerifyFailed,
     "A verificação falhou no endereço 0x%1: gravado %2, lido %3."},
    {S::ZirDifferencesHeading,
     "endereço  arquivo  chip"},
    {S::ZirNoLockRead,
     "zir lock: o %1 não tem leitura de lock bits; só o ATmega8 tem."},
    {S::ZirBadLockLevel,
     "zir lock: nível inválido \"%1\": use 1, 2 ou 3."},
    {S::ZirBadByte,
     "zir %1: byte inválido \"%2\": escreva dois dígitos hexadecimais (E1), 0x e os dígitos\n"
     "(0xE1) ou 0b e oito dígitos binários (0b11100001); um só dígito ou um número decimal\n"
     "não é aceito."},
    {S::ZirResetDisableRefused,
     "zir fuse: o byte alto %1 programa o RSTDISBL: o pino RESET vira um pino de E/S e "
     "o chip não pode mais ser gravado por este cabo, só por um gravador paralelo. Se é "
     "isso mesmo que você quer, repita com --force."},
    {S::ZirLockByte,
     "Lock: 0x%1"},
    {S::ZirFuseLow,
     "Fuse baixo: 0x%1"},
    {S::ZirFuseHigh,
     "Fuse alto: 0x%1"},
    {S::ZirFuseByte,
     "Fuse: 0x%1"},
    {S::ZirProgrammedBits,
     " (programados: %1)"},
    {S::ZirBitsNotTaken,
     "Gravado 0x%1, o chip ficou com 0x%2."},
    // zir's operation lists, part names, reports that explain
    {S::ZirOpMalformed,
     "zir -U \"%1\": use memória:operação:arquivo[:formato], como flash:w:main.hex:i."},
    {S::ZirOpUnknownMemory, "zir -U \"%1\": memória desconhecida \"%2\": o %3 tem %4."},
    {S::ZirOpUnknownKind,
     "zir -U \"%1\": operação desconhecida \"%2\": use w (gravar e verificar), r (ler) ou v "
     "(comparar)."},
    {S::ZirOpUnknownFormat,
     "zir -U \"%1\": formato desconhecido \"%2\": use i (Intel HEX), r (binário), a (pelo nome "
     "e conteúdo), m (um byte na linha de comando) ou h (texto hexadecimal, ao ler um fuse ou "
     "lock)."},
    {S::ZirOpFormatNotHere,
     "zir -U \"%1\": o formato %2 não serve aqui: m só grava ou compara um fuse ou lock, h só "
     "os lê, e os lock bits dos AT89S só se gravam com m (o nível 1, 2 ou 3)."},
    {S::ZirOpNoFile, "zir -U \"%1\": falta o arquivo (ou o valor, com o formato m)."},
    {S::ZirOpLockWriteOnly,
     "zir -U \"%1\": o %2 não tem leitura de lock bits: só lock:w:NÍVEL:m, com o nível 1, 2 ou "
     "3."},
    {S::ZirOpBadLockLevel, "zir -U \"%1\": nível de lock inválido \"%2\": use 1, 2 ou 3."},
    {S::ZirOpBadByte,
     "zir -U \"%1\": byte inválido \"%2\": use dois dígitos hexadecimais (E1), 0x e um ou dois "
     "(0xE1), ou 0b e oito dígitos binários."},
    {S::ZirUnexpectedArgument,
     "zir: argumento inesperado \"%1\": sem um comando, as operações vão em "
     "-U memória:operação:arquivo[:formato]. Veja zir --help."},
    {S::ZirNoVerifyRefused,
     "zir: a opção -V é recusada: toda gravação do zir é verificada."},
    {S::ZirPartMismatch, "-p %1 pedido, o chip respondeu %2"},
    {S::ZirPartMismatchUnknown,
     "-p %1 pedido, o chip respondeu com a assinatura %2, de nenhum chip conhecido"},
    {S::ZirPartForceHint, "Confira o chip no soquete, ou use -F para seguir assim mesmo."},
    {S::ZirPartForced, "Seguindo assim mesmo (-F)."},
    {S::ZirSignatureHidden,
     "Os bits de trava escondem a assinatura: o chip será conferido como %1 depois de apagado."},
    {S::ZirProgrammerIgnored,
     "-c %1: ignorado; o zir só fala com o cabo serial (DTR, RTS e CTS)."},
    {S::ZirDryErase, "-n: apagaria o chip"},
    {S::ZirDryWrite, "-n: gravaria %1 bytes em %2, de 0x%3 a 0x%4"},
    {S::ZirDryWriteByte, "-n: gravaria 0x%1 em %2"},
    {S::ZirErased, "chip: apagar, cerca de %1 s"},
    {S::ZirVerboseChip, "Chip: %1 (assinatura %2)"},
    {S::ZirVerboseCallCost,
     "Porta %1 (driver %2): uma chamada que muda uma linha custa %3 µs, uma leitura de CTS %4 µs"},
    {S::ZirVerboseBefore, "%1 (%2): %3 %4, cerca de %5 s"},
    {S::ZirVerboseAfter, "%1: %2 em %3 s"},
    {S::ZirOneByte, "1 byte"},
    {S::ZirBytes, "%1 bytes"},
    {S::ZirKindWrite, "gravar"},
    {S::ZirKindRead, "ler"},
    {S::ZirKindVerify, "comparar"},
    {S::ZirProgramSummary, "%1 bytes gravados, %2 verificados, %3 s"},
    {S::ZirBitsReport,
     "Bits errados: %1 lidos 0 onde o arquivo tem 1, %2 lidos 1 onde o arquivo tem 0."},
    {S::ZirNotErasedHint,
     "Todos os bits errados estão em 0 no chip onde o arquivo quer 1, e gravar só leva bits a "
     "0: a flash provavelmente não foi apagada antes (use -e, ou tire o -D)."},
    {S::ZirByteFileSize, "zir -U \"%1\": o arquivo tem %2 bytes; um fuse ou lock é um só byte."},
    {S::ZirHelpOperations,
     "Sem comando, uma lista de operações numa só sessão, como no gravador de AVR de sempre:\n"
     "  zir -p m8 -P /dev/ttyUSB0 -e -U flash:w:main.hex:i -U hfuse:w:0xD9:m\n"
     "\n"
     "  -U MEM:OP:ARQ[:FMT]  repetível; roda na ordem dada e para na primeira falha\n"
     "      MEM  flash; eeprom (AT89S8252, AT89S8253, ATmega8); lfuse e hfuse (ATmega8);\n"
     "           fuse (AT89S8253); lock (nos AT89S só gravação, do nível 1 a 3: lock:w:3:m)\n"
     "      OP   w grava e verifica, r lê (\"-\" é a saída padrão), v compara\n"
     "      FMT  i Intel HEX, r binário, a pelo nome e conteúdo (o padrão), m um byte na\n"
     "           linha (0xD9), h texto hexadecimal ao ler um fuse ou lock\n"
     "  -e              apaga o chip, uma vez, antes da primeira gravação\n"
     "  -D              sem o apagamento automático (o de \"Gravar\", antes de gravar a flash\n"
     "                  do AT89S51, AT89S52, AT89S8253 e ATmega8)\n"
     "  -n              ensaio: lê, compara e confere tudo, mas não grava nem apaga nada\n"
     "  -v, --verbose   o chip que respondeu; antes e depois de cada operação, bytes e tempo\n"
     "  -F              segue mesmo quando a assinatura não é a do chip dado com -p\n"
     "  -c NOME         aceito e ignorado: o zir só fala com o cabo serial\n"
     "  -V              recusada: toda gravação é verificada\n"
     "  --mode e --force valem aqui como em program e fuse.\n"
     "O chip é apagado no máximo uma vez, antes da primeira gravação, e o apagamento leva\n"
     "também a eeprom do AT89S8252, do AT89S8253 e do ATmega8 (neste, a menos que o fuse\n"
     "EESAVE esteja programado); uma eeprom ou um lock gravado antes na lista fica.\n"
     "Chips (-p, sem diferença de maiúsculas):\n"
     "%1\n"
     "\n"
     "zir --version mostra o nome e a versão do programa.\n"},
    {S::SerialFileError, "Arquivo de números de série %1: %2"},
    {S::SerialFileNotRegular, "Arquivo de números de série %1: não é um arquivo comum"},
    {S::SerialFileNotNumber, "Arquivo de números de série %1: não contém um número"},
    {S::SerialOptionForm, "--serial %1: use MEM:ENDEREÇO:INÍCIO[:BYTES]"},
    {S::SerialOptionMemory, "--serial %1: a memória é flash ou eeprom, não \"%2\""},
    {S::SerialOptionAddress, "--serial %1: endereço inválido \"%2\""},
    {S::SerialOptionStart, "--serial %1: número inicial inválido \"%2\""},
    {S::SerialOptionBytes, "--serial %1: BYTES vai de 1 a 8"},
    {S::SerialOutsideMemory, "O número de série em %1..%2 fica fora da memória de %3 bytes"},
    {S::SerialTooLarge, "O número de série %1 não cabe em %2 bytes"},
    {S::SerialOverFileData, "O número de série cairia sobre dados do arquivo (endereço %1, o arquivo vai até %2); use --serial-overwrite"},
    {S::LogFileError, "Registro de produção %1: %2"},
    {S::LogNotRegular, "Registro de produção %1: não é um arquivo comum"},
    {S::ProductionTableHeader, "porta\tchip\tresultado\tbytes\ttempo\tsérie"},
    {S::ProductionNeedsValue, "zir: a opção %1 precisa de um valor"},
    {S::ProductionBadRepeat, "zir: --repeat %1: o número de rodadas é um inteiro a partir de 1"},
    {S::ProductionBadProgress, "zir: --progress %1: o único formato é json"},
    {S::ProductionSerialFileAlone, "zir: --serial-file e --serial-overwrite pedem --serial MEM:ENDEREÇO:INÍCIO[:BYTES]"},
    {S::ProductionWatchOnePort, "zir: --watch vigia um arquivo para uma porta só"},
    {S::ProductionWatchAndRepeat, "zir: use --watch ou --repeat, não os dois"},
    {S::ProductionProgressLine, "%1 %2% (%3 de %4)"},
    {S::ProductionWatching, "Aguardando uma nova versão de %1 (Ctrl-C para sair)"},
    {S::ProductionNextChip, "Coloque o próximo chip, pressione RESET e Enter (q para sair)"},
    {S::ProductionCounts, "Chips bons: %1, com falha: %2"},
    {S::ProductionSerialNotTaken, "O número de série %1 não confere na releitura"},
    {S::ProductionVerbNotHere, "zir %1: não serve para várias portas ou rodadas; use program, compare, erase, test ou uma lista -U"},
    {S::ProductionNoRead, "zir: uma leitura (r) não vai com várias portas nem com --progress json: todas escreveriam na mesma saída"},
    {S::ProductionWatchNeedsFile, "zir: --watch pede uma gravação ou comparação de um arquivo"},
    {S::SerialFileEmpty,
     "Arquivo de números de série %1: está vazio; escreva nele o próximo número livre"},
    {S::SerialFileUsedUp,
     "Arquivo de números de série %1: o próximo número, %2, não cabe em %3 bytes"},
    {S::SerialFileStarts, "Arquivo de números de série %1: não existe; a numeração começa em %2"},
    {S::ZirFailedAt, "%1 em 0x%2"},
    {S::ZirCommandFirst, "zir: o comando vem primeiro: %1"},
    {S::ProductionInProgress, "em andamento"},
    {S::ProductionDrySerial, "-n: usaria o número de série %1; o contador não avança"},
    {S::ProductionStopped, "zir: a produção para nesta rodada: %1"},
    {S::ProductionFailedTitle, "Chips com falha:"},
    {S::ProductionFailedHeader, "rodada\tporta\tsérie\tcausa"},
    // The file layer, hardened
    {S::HexDataBeyondBuffer,
     "Line %1 of .HEX file puts data at address %2: this program handles only addresses "
     "below %3"},
    {S::FileLargerThan, "tem mais de %1 bytes"},
    {S::ExtHex, ".hex"},
    // Files read as what they are, and texts that fit their panels.
    {S::HexBadAddressRecord, "Bad hex digits in the address record on line %1 of .HEX file"},
    {S::HexAvrEepromSection,
     "%1. Data at 810000 and above is an AVR EEPROM section: make the flash file with "
     "avr-objcopy -R .eeprom (or -j .text -j .data) and the EEPROM file with avr-objcopy "
     "-j .eeprom --change-section-lma .eeprom=0"},
    {S::FormatQuestion,
     "O arquivo \"%1\" tem nome de arquivo binário, mas contém texto Intel HEX. Lido como "
     "binário, são os caracteres do texto que vão para o chip, não o programa.\n\n"
     "Como ler este arquivo?"},
    {S::FormatAsHex, "Ler como Intel HEX"},
    {S::FormatAsBinary, "Ler como binário"},
    {S::FormatCancel, "Cancelar"},
    {S::FilterAllFiles, "Todos os arquivos|*"},
    {S::FileTooLargeShort, "Arquivo grande demais"},
    {S::NothingToProgramShort, "Vazio: nada a gravar"},
    {S::NothingToCompareShort, "Vazio: nada a comparar"},
    {S::CompareStoppedShort, "Parou: %1 de %2"},
    {S::PortLostShort, "Porta perdida"},
    {S::NotForThisChipShort, "Não há neste chip"},
    {S::LockNotTakenShort, "L.B. não programado"},
    {S::FuseNotTakenShort, "F.B. não programado"},
    {S::ZirBinaryNameHexContent,
     "zir %1: \"%2\" tem nome de arquivo binário, mas contém texto Intel HEX. Repita com "
     "--format hex para lê-lo como Intel HEX, ou com --format bin para usar o texto como "
     "binário."},
    {S::ZirListBinaryNameHexContent,
     "zir: -U: \"%1\" tem nome de arquivo binário, mas contém texto Intel HEX. Acrescente o "
     "formato :i para lê-lo como Intel HEX, ou :r para usar o texto como binário."},
    {S::ZirUnknownFormat, "zir %1: formato desconhecido \"%2\": use hex ou bin."},
    {S::ZirLockLevelsMeaning,
     "No ATmega8 o valor é o byte inteiro dos lock bits. Os níveis 1, 2 e 3 são dos AT89S\n"
     "(1: LB1; 2: LB1 e LB2; 3: LB1, LB2 e LB3); no ATmega8, 0xFE impede gravar a memória e\n"
     "0xFC impede gravar e ler."},
    {S::ZirLockProgrammed, "Lock bits programados: %1"},
    // The auxiliary windows: port dialog, hex editor, help, wiring picture, splash, About.
    {S::PortDialogCaption, "Selecionar porta serial"},
    {S::PortEmpty, "Escolha ou digite a porta serial conectada no gravador"},
    {S::PortChangeWaits, "Aguarde o fim da operação em andamento para trocar de porta."},
    {S::PortOk, "OK"},
    {S::PortCancel, "Cancelar"},
    {S::EditorCaption, "Editor HEX"},
    {S::EditorMenuFile, "Arquivo"},
    {S::EditorOpen, "Abrir..."},
    {S::EditorSave, "Salvar"},
    {S::EditorSaveAs, "Salvar como..."},
    {S::EditorExit, "Sair"},
    {S::EditorMenuEdit, "Editar"},
    {S::EditorUndo, "Desfazer"},
    {S::EditorRedo, "Refazer"},
    {S::EditorGoTo, "Ir para endereço..."},
    {S::EditorFind, "Localizar bytes..."},
    {S::EditorInsertMode, "Modo INSERT"},
    {S::EditorReadOnly, "Somente leitura"},
    {S::EditorSaveQuestion, "O arquivo foi alterado. Deseja salvar alterações?"},
    {S::EditorGoToPrompt, "Endereço (hexadecimal):"},
    {S::EditorFindPrompt, "Bytes em hexadecimal (ex.: 02 00 3F):"},
    {S::EditorNotFound, "Sequência não encontrada."},
    {S::EditorBadAddress, "Endereço inválido. Digite um número hexadecimal até %1."},
    {S::EditorBadBytes, "Digite os bytes em pares hexadecimais, por exemplo 02 00 3F."},
    {S::HelpCaption, "Ajuda"},
    // clang-format off
    {S::HelpText,
     "\r\n"
     "Vevazeze ZIR para microcontroladores da família Atmel 89S e Atmega8, Atmega8515 e Atmega8535\r\n"
     "\r\n"
     "\r\n"
     "-GRAVAÇÃO-\r\n"
     "Modo Normal: O arquivo é byte a byte gravado e verificado no chip, se ocorre algum erro na gravação o programa tenta\r\n"
     "corrigir gravando o byte novamente com velocidade de comunicação mais baixa.\r\n"
     "Modo Diferencial: O arquivo é comprado com os dados gravados no chip, depois é feita a gravação apenas dos bytes\r\n"
     "diferentes. (OBS: Modo disponível apenas para AT89S8252/S53).\r\n"
     "Modo Rápido: Igual ao Modo Normal, mas somente os primeiros 15 bytes são verificados se foram gravados corretamente.\r\n"
     "\r\n"
     "-LOCK BITS (89S)-\r\n"
     "1: Desabilita o uso de instruções MOVC executadas em memória externa para ler bytes da memória interna, e desabilita\r\n"
     "gravação da memória interna.\r\n"
     "2: Igual ao 1, e também desabilita a leitura da memória de programa interna.\r\n"
     "3: Igual ao 2, e também desabilita a execução de programas em memória externa.\r\n"
     "- Depois que algum Lock Bit foi ativado, o único modo de destravar é limpando a memória.\r\n"
     "- Em alguns microcontroladores é necessário desligar e ligar a alimentação após limpar os lock bits.\r\n"
     "\r\n"
     "-LOCK BITS (AVR)-\r\n"
     "Quando um lockbit está selecionado, significa que ele está programado (está em zero).\r\n"
     "Cuidado para não ativar algum lockbit que desabilita a comunicação ISP.\r\n"
     "\r\n"
     "-FUSE BITS (AVR)-\r\n"
     "Quando um fusebit está selecionado, significa que ele está programado (está em zero).\r\n"
     "Os fusebits não são limpos pelo botão de apagar memória.\r\n"
     "\r\n"
     "-LIMPAR MEMÓRIA-\r\n"
     "Todas as memórias internas (flash, eeprom) e os Lock Bits serão apagados.\r\n"
     "\r\n"
     "-PARÂMETROS-\r\n"
     "A utilização dos parâmetros possibilita chamar o Pelko a partir de outros programas.\r\n"
     "O programa aceita dois parâmetros para gravar a memória de programa pela linha de comando:\r\n"
     "1: Informa o tipo do chip a ser gravado. Os valores podem ser: s8252, s8253, s51, s52, s53 ou atmega8.\r\n"
     "2: Informa o nome do arquivo a ser gravado. O programa iniciará a gravação do arquivo imediatamente.\r\n"
     "Ex: Pelko.exe s53 arquivo.bin\r\n"
     "\r\n"
     "-FERRAMENTAS-\r\n"
     "Conversor de arquivos entre os formatos HEX (Intel-HEX com endereçamento 16bits) e BIN (arquivo binário).\r\n"
     "Editor hexadecimal para arquivos. Permite fazer a edição de bytes nos arquivos, geralmente no formato .BIN.\r\n"
     "\r\n"
     "** OBS **\r\n"
     "Deixe a chave de Reset aberta (1) para o microcontrolador ficar no modo de gravação, e fechada (0) para ele executar o programa gravado.\r\n"
     "No caso dos AVR é o contrário: Reset fechada (0) para o microcontrolador ficar no modo de gravação, e aberta (1) para ele executar o programa gravado.\r\n"
     "Pulsar a chave de Reset do microcontrolador se ele não iniciar a gravação/leitura e tentar novamente.\r\n"
     "Verifique se o cristal esta oscilando e se a alimentação está estável, com capacitores para filtrar os 5V.\r\n"
     "No caso do Atmega8/85X5 que vem de fábrica com o oscilador interno ligado, não é necessário cristal.\r\n"
     "\r\n"
     "* AT89S8253 e ATMEGA8/85X5 *\r\n"
     "Na gravação da memória Flash, a memória EEprom também será apagada.\r\n"},
    // clang-format on
    {S::WiringCaption, "esquema de ligação"},
    {S::WiringNote, "Alimentar o circuito com 5V\r\n"
                    "Usar capacitor de 100uF entre 5V e terra\r\n"
                    "Confira no datasheet os pinos correspondentes para o Atmega"},
    {S::WiringPicture, "Esquema de ligação do gravador: DB9F, MAX232 e AT89SXX"},
    {S::AboutLine, "Vevazeze ZIR (Pelko Atmel) versão %1"},
    {S::SplashName, "Aguarde, o programa está iniciando"},
    {S::AccStatusState, "Estado"},
    {S::AccStatusProgress, "Progresso"},
    {S::AccStatusPort, "Porta serial"},
    {S::AccGauge, "Progresso da gravação"},
    {S::AccLockLevel, "Nível dos lock bits"},
    {S::AccPortName, "Porta serial"},
    {S::AccHexView, "Bytes do arquivo"},
    // Files, streams, simulated chips' state and signals.
    {S::NotARegularFile, "não é um arquivo comum"},
    {S::StreamTooLargeForHex,
     "O arquivo \"%1\" passa de %2 bytes: mais do que isso não cabe num arquivo HEX de 16 bits"},
    {S::SettingsLeftAlone,
     "O arquivo de configuração %1 não foi lido: %2. O programa começa com o chip e a porta "
     "padrão e não altera esse arquivo."},
    {S::SettingsTooLarge, "tem mais de %1 bytes, muito mais do que uma configuração"},
    {S::SimStateInUse,
     "O arquivo de estado %1 está em uso por outro programa (outro zir, ou o Pelko com a "
     "mesma porta sim:). Feche esse programa ou use outro arquivo."},
    {S::SimStateNotSaved, "Não foi possível gravar o arquivo de estado %1: %2"},
    {S::ZirNotARegularFile,
     "zir %1: \"%2\" não é um arquivo comum (é um pipe, um socket ou um dispositivo): grave "
     "os dados num arquivo e dê o nome dele."},
    {S::ZirIsAFolder, "zir %1: \"%2\" é uma pasta, não um arquivo."},
    {S::ZirStdoutFailed, "zir: não foi possível escrever na saída padrão: %1"},
    {S::SimOptionRefused,
     "Porta simulada inválida: \"%1\": %2. Opções de chip simulado (sim:<chip>+opção+opção=valor): "
     "%3."},
    {S::SimOptionUnknown, "opção desconhecida \"%1\""},
    {S::SimOptionNeedsValue, "a opção \"%1\" pede um valor (%1=...)"},
    {S::SimOptionTakesNoValue, "a opção \"%1\" não leva valor"},
    {S::SimOptionBadValue, "valor inválido em \"%1\""},
    {S::ZirErasedIn, "chip: apagado em %1 s"},
    {S::ZirVerboseSettle,
     "CTS: a porta mostra cada bit %1 µs depois que volta a chamada que sobe o SCK"},
    {S::ZirVerboseSettleUnknown,
     "CTS: o chip não tem resposta conhecida; o atraso da porta será medido na primeira "
     "leitura de volta que der certo"},
    {S::ZirVerboseSettlePatient,
     "CTS: o chip não tem resposta conhecida; cada bit lido espera %1 ms até o primeiro byte "
     "com uns e zeros, que mede o atraso da porta (um chip em branco é lido todo assim)"},
    {S::ZirVerboseFt232r,
     "Porta %1: FT232R em bit-bang síncrono, %2 passos por segundo (SCK até %3 kHz); uma "
     "transferência de até %4 passos (uma escrita e uma leitura USB) custa %5 µs"},
    {S::ZirVerboseFt232rMiso,
     "MISO: o FT232R o lê no próprio passo que segue a borda, sem atraso a esperar"},
    // What the bytes read say when no chip answers, and finding the chip without -p.
    {S::DiagNothingDrives,
     "Todos os bits lidos são 1: nada move o MISO. Confira a alimentação de 5 V da placa, o cabo "
     "nas duas pontas, a chave RESET na posição de gravação, o cristal do AT89S e se MOSI e MISO "
     "não estão trocados no chip."},
    {S::DiagMisoLow, "Todos os bits lidos são 0: o MISO está preso em 0. Procure um curto entre o "
                     "MISO e o terra, ou um fio ligado ao pino errado."},
    {S::DiagBridged, "Cada byte enviado voltou igual: MOSI e MISO estão em curto na placa. Procure "
                     "a solda ou o fio que une os dois."},
    {S::DiagOtherFamily,
     "O chip respondeu como %1: não é o chip escolhido. Escolha o chip que está no soquete."},
    {S::DiagFamilyAvr,
     "um ATmega8, ATmega8515 ou ATmega8535 (0x53 no terceiro byte do Programming Enable)"},
    {S::DiagFamilyAt89s,
     "um AT89S51, AT89S52 ou AT89S8253 (0x69 no quarto byte do Programming Enable)"},
    {S::DiagShifted,
     "A resposta certa veio deslocada de um bit, ou com um bit sempre errado: o chip perdeu o "
     "passo depois de um pulso a mais no SCK, o relógio é rápido demais para ele ou o adaptador "
     "informa o CTS com atraso. Pressione RESET de novo e repita; se continuar, confira o cristal "
     "e prefira uma porta serial da placa-mãe."},
    {S::DiagEchoOnly, "O chip devolve cada byte um byte depois, mas não atende a nenhuma "
                      "instrução: perdeu o passo (um pulso a mais no SCK) e só o RESET o traz de "
                      "volta. Pressione a chave RESET de novo e repita."},
    {S::DiagComesAndGoes,
     "A resposta muda de uma tentativa para outra: mau contato, ruído ou alimentação fraca. "
     "Confira os fios e o soquete, encurte o cabo e meça os 5 V da placa."},
    {S::DiagNoPattern, "Os bytes lidos não se encaixam em nenhuma das falhas conhecidas."},
    {S::DiagBytesRead, "Bytes lidos (enviado → recebido): %1"},
    {S::ZirProbeFound, "Respondeu: %1 (assinatura %2). Use -p %3."},
    {S::ZirProbeIntermittent,
     "O chip respondeu em %1 de 3 tentativas (%2, assinatura %3), não em todas."},
    {S::ZirProbeFamilyUnknown,
     "Respondeu %1, mas a assinatura lida, %2, não é de nenhum chip conhecido."},
    {S::ZirProbeLockedHint,
     "Um AT89S51 ou AT89S52 com os lock bits no nível 3 esconde a assinatura: apague-o com zir "
     "erase -p s52 (ou -p s51) e teste de novo."},
    {S::ZirProbeThreeByteChips,
     "O AT89S8252 e o AT89S53 não têm assinatura nem respondem ao Programming Enable: pelas "
     "respostas, não se distinguem de um soquete vazio. Para testá-los, dê o chip: zir test -p "
     "s8252 (ou -p s53)."},
    {S::ZirProbeAttempt, "Tentativa %1 (enviado → recebido):"},
    {S::ZirProbeExchange, "  %1 → %2  (meio período de %3 µs)"},
    {S::ZirProbeOtherChip,
     "O chip no soquete é o %1 (assinatura %2), não o %3 dado com -p: use -p %4."},
    {S::ZirAutoFound, "zir: -p auto: %1 (assinatura %2)."},
    {S::ZirAutoPortsDisagree,
     "zir: -p auto: as portas não acharam o mesmo chip; dê o chip com -p."},
    {S::ZirAutoPortLine, "  %1: %2"},
    {S::ZirAutoPartText, "auto (%1)"},
    {S::ZirSerialNeedsErase,
     "O número de série precisa de um bit 1 onde a %4 tem 0 (endereço 0x%1: o chip tem 0x%2, o "
     "número pede 0x%3); sem apagar, esta memória só leva bits de 1 para 0. Nada foi gravado: "
     "apague o chip (-e) ou escolha outro endereço."},
    {S::ProductionSamePort,
     "As portas %1 e %2 levam ao mesmo %3: um chip não pode estar em duas portas. Dê cada porta "
     "(ou arquivo de estado) uma vez só."},
    {S::FtdiNone,
     "Nenhum adaptador FT232R presente. Ligue o adaptador na USB e confira com zir ports."},
    {S::FtdiSeveral,
     "Há mais de um adaptador FT232R presente: %1. Diga qual usar, por exemplo -P %2."},
    {S::FtdiSerialMissing,
     "Nenhum adaptador FT232R com o número de série %1. Adaptadores presentes: %2. Confira o "
     "cabo USB e escolha um deles."},
    {S::FtdiSerialShared,
     "%2 adaptadores FT232R têm o mesmo número de série %1, e não há como saber qual é qual. "
     "Deixe ligado só o do cabo do chip."},
    {S::FtdiTtyNotAdapter,
     "A porta %1 não é um adaptador FT232R presente (adaptadores FT232R: %2). Para usá-la como "
     "porta serial, dê -P %1."},
    {S::FtdiDenied,
     "Sem permissão para abrir o adaptador %1. Instale o pacote do zir, que traz a regra do udev "
     "para o FT232R, ou adicione seu usuário ao grupo plugdev com\n    sudo usermod -aG plugdev "
     "$USER\ne depois saia da sessão e entre de novo; então desligue e ligue o adaptador."},
    {S::FtdiBusy,
     "O adaptador %1 está em uso por outro programa. Feche esse programa e tente de novo."},
    {S::FtdiNoneListed, "nenhum"},
};

constexpr bool inIdOrder()
{
    for (int i = 0; i < int(sizeof kStrings / sizeof kStrings[0]); ++i)
        if (int(kStrings[i].id) != i)
            return false;
    return int(sizeof kStrings / sizeof kStrings[0]) == int(S::Count_);
}
static_assert(inIdOrder(), "the string table must list every id once, in enum order");

} // namespace

QString str(S id)
{
    return QString::fromUtf8(kStrings[int(id)].text);
}
