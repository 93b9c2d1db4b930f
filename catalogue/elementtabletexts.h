#pragma once

// The catalogue's texts as they are kept: every detail line follows from these tables and the rules
// in elementtable.cpp. UTF-8; the odd spellings are the catalogue's own and stay as they are.

#include "catalogue/elementtable.h"

#include <array>
#include <string_view>

namespace ElementTableTexts {

// The tables are laid out as tables, not as the formatter would.
// clang-format off

inline constexpr auto Symbols = std::to_array<std::string_view>({
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne",                          //   1 -  10
    "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca",                          //  11 -  20
    "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",                          //  21 -  30
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr",                          //  31 -  40
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",                          //  41 -  50
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",                          //  51 -  60
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",                          //  61 -  70
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",                          //  71 -  80
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",                          //  81 -  90
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm",                          //  91 - 100
    "Md", "No", "Lr", "Unq", "Unp", "Unh", "Uns", "Uno", "Une",                          // 101 - 109
});
static_assert(Symbols.size() == ElementTableType::Count,
              "one symbol per element: Symbols and ElementTableType::Count change together");

// Only elements 1 to 60 have a name.
inline constexpr auto Names = std::to_array<std::string_view>({
    "Hidrogênio", "Hélio",     "Lítio",       "Berílio",  "Boro",      //  1 -  5
    "Carbono",    "Nitrogênio", "Oxigênio",   "Flúor",    "Neônio",    //  6 - 10
    "´Sódio",     "Magnésio",  "Alumínio",    "Silício",  "Fósforo",   // 11 - 15
    "Enxofre",    "Cloro",     "Argônio",     "Potássio", "Cálcio",    // 16 - 20
    "Escândio",   "Titânio",   "Vanádio",     "Cromo",    "Manganês",  // 21 - 25
    "Ferro",      "Cobalto",   "Níquel",      "Cobre",    "Zinco",     // 26 - 30
    "Gálio",      "Germânio",  "Arsênio",     "Selênio",  "Bromo",     // 31 - 35
    "Criptônio",  "Rubídio",   "Estrôncio",   "Ítrio",    "Zircônio",  // 36 - 40
    "Nióbio",     "Molibidênio", "Tecnécio",  "Rutênio",  "Ródio",     // 41 - 45
    "Paládio",    "Prata",     "Cádmio",      "Índio",    "Estanho",   // 46 - 50
    "Antimônio",  "Telurio",   "Iodo",        "Xenônio",  "Césio",     // 51 - 55
    "Bário",      "Latânio",   "Cério",       "Praseodímio", "Neodímio", // 56 - 60
});
static_assert(Names.size() <= Symbols.size(), "a name for an element that has no symbol");

// Hydrogen is the only element with values on lines 4 to 15.
inline constexpr auto HydrogenLines = std::to_array<std::string_view>({
    "Nome do elemento = Hidrogênio",
    "Símbolo Atômico = H",
    "Número Atômico = 1",
    "Período = 1",
    "grupo(Velho/Novo) = IA/1",
    "Massa Atômica = 1,0079",
    "Densidade g/cm3 = 0,00008375",
    "Volume Atômico(cm3)s = 12,5",
    "Preço(US$/Kg) = 7,4",
    "Supercondutividade (K)= N/A",
    "Susceptibilidade Magnética (10E-06 cgs) = -3,98",
    "Abundância no Sistema Solar (Relativo ao Hidrogênio) = 1,00E+12",
    "Ponto de Fusão (°C) = -259,1",
    "Ponto de Ebulição (°C) = -252,9",
    "Calor de Fusão (kJ_mol) = 0,05868",
});
static_assert(HydrogenLines.size() == DetailLines::Count,
              "hydrogen has one text per detail line: HydrogenLines and DetailLines::Count change together");

// What a line shows without a value; some end at the "=", others in "= ".
inline constexpr auto EmptyForms = std::to_array<std::string_view>({
    "Nome do elemento =",
    "Símbolo Atômico =",
    "Número Atômico = ",
    "Período =",
    "grupo(Velho/Novo) = ",
    "Massa Atômica = ",
    "Densidade g/cm3 = ",
    "Volume Atômico(cm3)s = ",
    "Preço(US$/Kg) =",
    "Supercondutividade (K)= ",
    "Susceptibilidade Magnética (10E-06 cgs) =",
    "Abundância no Sistema Solar (Relativo ao Hidrogênio) = ",
    "Ponto de Fusão (°C) = ",
    "Ponto de Ebulição (°C) = ",
    "Calor de Fusão (kJ_mol) = ",
});
static_assert(EmptyForms.size() == DetailLines::Count,
              "every detail line has an empty form: EmptyForms and DetailLines::Count change together");

// Helium's line 8 is the one caption with a small letter.
inline constexpr std::string_view HeliumLine8 = "volume Atômico(cm3)s = ";

// Lines 1 to 3 of the named elements: caption, then the name, the symbol or the number.
inline constexpr auto ValuedCaptions = std::to_array<std::string_view>({
    "Nome do elemento = ",
    "Símbolo Atômico = ",
    "Número Atômico = ",
});

// clang-format on

} // namespace ElementTableTexts
