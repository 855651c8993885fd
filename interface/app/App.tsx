export function App() {
  return (
    <main>
      <h1>Ostravane - PCB Thermal Analysis Tool</h1>
    </main>
  );
}
