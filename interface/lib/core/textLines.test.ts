import { describe, expect, it } from "vitest";
import { eachLine, forEachLineSpan, splitLines } from "./textLines";

const spansOf = (source: string | Uint8Array) => {
  const spans: [number, number, number][] = [];
  forEachLineSpan(source, (start, end, index) => spans.push([start, end, index]));
  return spans;
};

// Every way of reading lines gives the same lines: as a list, one at a time, as spans of the text and of its bytes.
describe("the line splitter", () => {
  it.each([
    ["line feeds", "a\nb\nc", ["a", "b", "c"]],
    ["carriage returns and line feeds", "a\r\nb\r\nc", ["a", "b", "c"]],
    ["carriage returns alone", "a\rb\rc", ["a", "b", "c"]],
    ["the three mixed", "a\rb\r\nc\nd", ["a", "b", "c", "d"]],
    ["a line feed then a carriage return: two line ends", "a\n\rb", ["a", "", "b"]],
    ["a final line end", "a\r", ["a", ""]],
    ["a line end alone", "\r\n", ["", ""]],
    ["no text", "", [""]],
    ["no line end", "°C é", ["°C é"]],
  ])("splits %s", (_label, text, lines) => {
    expect(splitLines(text)).toEqual(lines);
    expect([...eachLine(text)]).toEqual(lines);
    expect(spansOf(text).map(([start, end]) => text.slice(start, end))).toEqual(lines);
    expect(spansOf(text).map(([, , index]) => index)).toEqual(lines.map((_, index) => index));
    const bytes = new TextEncoder().encode(text);
    const decoder = new TextDecoder();
    expect(spansOf(bytes).map(([start, end]) => decoder.decode(bytes.subarray(start, end)))).toEqual(lines);
  });
});
