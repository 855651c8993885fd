export const FIXTURES_DIR: string;
export function fixturePath(relativePath: string): string;
export function readIdfFixture(name: string): string;
