import type { ComponentChildren } from "preact";

// A view's cards in up to three columns, each column a fixed group, so that
// cards of unequal height leave no holes: one column in a docked or small
// window (the groups one after another, in order), two from 700 px, three
// from 1080 px when there are three groups (the last two share the second
// column below that).
export function Columnas({ grupos }: { grupos: ComponentChildren[][] }) {
  const [primero, ...resto] = grupos;
  if (resto.length < 2) {
    return (
      <div class="vista">
        {grupos.map((g, i) => (
          <div key={i} class="grupo">
            {g}
          </div>
        ))}
      </div>
    );
  }
  return (
    <div class="vista tres">
      <div class="grupo">{primero}</div>
      <div class="grupo resto">
        {resto.map((g, i) => (
          <div key={i} class="grupo">
            {g}
          </div>
        ))}
      </div>
    </div>
  );
}
