import { describe, expect, it } from "vitest";
import { tokenizeLine } from "./tokenize";

describe("tokenizeLine", () => {
  it.each<[string, string[]]>([
    [`CMP 1.5 'R1' "PN 10";;x`, ["CMP", "1.5", "R1", "PN 10", "x"]],
    [`"RECTMM" "W3.000_L5.000" C1`, ["RECTMM", "W3.000_L5.000", "C1"]],
    [`cs13_a pn-cap C1`, ["cs13_a", "pn-cap", "C1"]],
    [`"" a`, ["", "a"]],
    [`"'PN'"`, ["PN"]],
    [`"my board" THOU`, ["my board", "THOU"]],
    [`  \t `, []],
    [`"unclosed rest`, ["unclosed", "rest"]],
    [`'unclosed "closed"`, ["unclosed", "closed"]],
    [`ab"cd ef"`, ["ab\"cd", "ef"]],
    [`"a;b c" 'd"e' x;y`, ["a;b c", "d\"e", "x", "y"]],
    ["R1\u00a0C2\u3000\ufeffU3\u2028U4", ["R1", "C2", "U3", "U4"]],
    [`"" '' "`, ["", "", ""]],
  ])("splits %j", (line, expected) => {
    expect(tokenizeLine(line)).toEqual(expected);
  });
});
