"""The fifteen lines the detail window must show, written out from the catalogue's own tables."""

EMPTY = [
    "Nome do elemento =", "Símbolo Atômico =", "Número Atômico = ", "Período =", "grupo(Velho/Novo) = ",
    "Massa Atômica = ", "Densidade g/cm3 = ", "Volume Atômico(cm3)s = ", "Preço(US$/Kg) =",
    "Supercondutividade (K)= ", "Susceptibilidade Magnética (10E-06 cgs) =",
    "Abundância no Sistema Solar (Relativo ao Hidrogênio) = ", "Ponto de Fusão (°C) = ",
    "Ponto de Ebulição (°C) = ", "Calor de Fusão (kJ_mol) = ",
]

HYDROGEN = [
    "Nome do elemento = Hidrogênio", "Símbolo Atômico = H", "Número Atômico = 1", "Período = 1",
    "grupo(Velho/Novo) = IA/1", "Massa Atômica = 1,0079", "Densidade g/cm3 = 0,00008375",
    "Volume Atômico(cm3)s = 12,5", "Preço(US$/Kg) = 7,4", "Supercondutividade (K)= N/A",
    "Susceptibilidade Magnética (10E-06 cgs) = -3,98",
    "Abundância no Sistema Solar (Relativo ao Hidrogênio) = 1,00E+12", "Ponto de Fusão (°C) = -259,1",
    "Ponto de Ebulição (°C) = -252,9", "Calor de Fusão (kJ_mol) = 0,05868",
]

NAMED = {2: ("He", "Hélio"), 3: ("Li", "Lítio"), 26: ("Fe", "Ferro"), 56: ("Ba", "Bário"),
         57: ("La", "Latânio")}


def lines(number):
    if number == 1:
        return list(HYDROGEN)
    result = list(EMPTY)
    if number == 2:
        result[7] = "volume Atômico(cm3)s = "
    if 8 <= number <= 101 or 103 <= number <= 109:
        for line in (10, 11, 12, 13, 15):
            result[line - 1] = " " + result[line - 1]
    if number <= 60:
        symbol, name = NAMED[number]
        result[0] = "Nome do elemento = " + name
        result[1] = "Símbolo Atômico = " + symbol
        result[2] = "Número Atômico = " + str(number)
    return result
